#include "platform/host_file_lock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/failure.h"

namespace korvex {
namespace {

bool sameFile(int descriptor, const std::string& path) {
    struct stat opened {};
    struct stat named {};
    return ::fstat(descriptor, &opened) == 0 && ::stat(path.c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
           opened.st_ino == named.st_ino;
}

class HostFileLock final : public FileLock {
public:
    HostFileLock(int descriptor, std::string path) : descriptor_(descriptor), path_(std::move(path)) {}
    // The lock file goes while the lock is held, so that a run that opened it
    // meanwhile finds its lock on a file no longer there and takes a new one.
    ~HostFileLock() override {
        if (sameFile(descriptor_, path_)) ::unlink(path_.c_str());
        ::close(descriptor_);
    }
    HostFileLock(const HostFileLock&) = delete;
    HostFileLock& operator=(const HostFileLock&) = delete;

    void describe(std::string_view text) override {
        if (::ftruncate(descriptor_, 0) != 0) fail(situation::deviceIoError, path_);
        std::size_t done = 0;
        while (done < text.size()) {
            ssize_t wrote = ::pwrite(descriptor_, text.data() + done, text.size() - done, static_cast<off_t>(done));
            if (wrote < 0 && errno == EINTR) continue;
            if (wrote <= 0) fail(errno == ENOSPC ? situation::diskFull : situation::deviceIoError, path_);
            done += static_cast<std::size_t>(wrote);
        }
    }

private:
    int descriptor_;
    std::string path_;
};

// The lock is taken without waiting: a holder is another run.
bool takeLock(int descriptor) {
    for (;;) {
        if (::flock(descriptor, LOCK_EX | LOCK_NB) == 0) return true;
        if (errno != EINTR) return false;
    }
}

}  // namespace

// A lock taken on a file that its holder removed meanwhile is let go and
// taken again on the file now there.
std::unique_ptr<FileLock> lockHostFile(const std::string& hostPath) {
    for (;;) {
        int descriptor = ::open(hostPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (descriptor < 0) fail(errno == ENOENT ? situation::pathNotFound : situation::permissionDenied, hostPath);
        if (!takeLock(descriptor)) {
            int code = errno;
            ::close(descriptor);
            if (code != EWOULDBLOCK) fail(situation::deviceIoError, hostPath);
            return nullptr;
        }
        if (sameFile(descriptor, hostPath)) return std::make_unique<HostFileLock>(descriptor, hostPath);
        ::close(descriptor);
    }
}

bool hostFileLocked(const std::string& hostPath) {
    int descriptor = ::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) return false;
    bool held = !takeLock(descriptor);
    ::close(descriptor);
    return held;
}

}  // namespace korvex
