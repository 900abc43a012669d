// Preloaded into the built binary by tests: a fixed clock
// (KORVEX_TEST_TIME, seconds since the epoch) and a disk that is full after
// KORVEX_TEST_DISK_BYTES bytes written to files (fwrite then writes what
// fits and fails with ENOSPC). The console is not counted.
#include <dlfcn.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

long long numberFromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::atoll(value) : -1;
}

template <class Function>
Function next(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

int clock_gettime(clockid_t id, struct timespec* now) {
    static auto real = next<int (*)(clockid_t, struct timespec*)>("clock_gettime");
    static long long fixed = numberFromEnvironment("KORVEX_TEST_TIME");
    if (id != CLOCK_REALTIME || fixed < 0) return real(id, now);
    now->tv_sec = static_cast<time_t>(fixed);
    now->tv_nsec = 0;
    return 0;
}

time_t time(time_t* out) {
    struct timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    if (out != nullptr) *out = now.tv_sec;
    return now.tv_sec;
}

size_t fwrite(const void* data, size_t size, size_t count, FILE* file) {
    static auto real = next<size_t (*)(const void*, size_t, size_t, FILE*)>("fwrite");
    static long long room = numberFromEnvironment("KORVEX_TEST_DISK_BYTES");
    if (room < 0 || size == 0 || file == stdout || file == stderr) return real(data, size, count, file);
    auto wanted = static_cast<long long>(size * count);
    if (wanted <= room) {
        room -= wanted;
        return real(data, size, count, file);
    }
    size_t fitting = static_cast<size_t>(room) / size;
    room = 0;
    size_t written = fitting > 0 ? real(data, size, fitting, file) : 0;
    errno = ENOSPC;
    return written;
}

}  // extern "C"
