#pragma once
// The host side of the programs the command interpreter starts: their
// descriptors, their standard error passed on as it comes, the file size
// limit they inherit, and whether a file can be run.
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <thread>

namespace korvex::program_streams {

// A program's first error line is kept up to this many characters.
inline constexpr std::size_t errorLineLimit = 255;

// Open file descriptors of one command, closed when it ends.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }

private:
    int fd_;
};

// Writes all of text, going on after an interrupted write.
void writeAll(int fd, std::string_view text);

bool isExecutableFile(const std::string& path);

// A program's standard error, passed on from its pipe to where it was
// redirected as it comes; its first line is kept.
class ErrorRelay {

public:
    ErrorRelay(int from, int to) : from_(from), to_(to) {
        if (from_ >= 0) ::fcntl(from_, F_SETFL, ::fcntl(from_, F_GETFL) | O_NONBLOCK);
    }
    // Waits at most so long for more, or for the program's end when ended
    // is a descriptor that becomes readable then, and passes on what came.
    void await(int milliseconds, int ended) {
        pollfd ready[2] = {{from_, POLLIN, 0}, {ended, POLLIN, 0}};
        if (from_ < 0 && ended < 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
            return;
        }
        if (::poll(ready, 2, milliseconds) > 0 && (ready[0].revents & (POLLIN | POLLHUP)) != 0) drain();
    }
    // Passes on what is there now; at the end of the pipe it stops reading.
    void drain() {
        char block[4096];
        while (from_ >= 0) {
            ssize_t got = ::read(from_, block, sizeof block);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) return;
            if (got == 0) {
                from_ = -1;
                return;
            }
            writeAll(to_, std::string_view(block, static_cast<std::size_t>(got)));
            keepFirstLine(std::string_view(block, static_cast<std::size_t>(got)));
        }
    }
    const std::string& firstLine() const { return first_; }

private:
    void keepFirstLine(std::string_view text) {
        for (char c : text) {
            if (firstComplete_) return;
            if (c == '\n' || c == '\r') {
                firstComplete_ = !first_.empty();
            } else if (first_.size() < errorLineLimit) {
                first_.push_back(c);
            }
        }
    }

    int from_;
    int to_;
    std::string first_;
    bool firstComplete_ = false;
};

// Lowers this process's file size limit while a program is started, so
// that the program inherits it; 0: no bound.
class FileSizeBound {
public:
    explicit FileSizeBound(std::int64_t bytes) {
        if (bytes <= 0 || ::getrlimit(RLIMIT_FSIZE, &saved_) != 0) return;
        rlimit lowered = saved_;
        rlim_t wanted = static_cast<rlim_t>(bytes) + 1;
        if (saved_.rlim_max != RLIM_INFINITY && wanted > saved_.rlim_max) wanted = saved_.rlim_max;
        lowered.rlim_cur = wanted;
        active_ = ::setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    }
    FileSizeBound(const FileSizeBound&) = delete;
    FileSizeBound& operator=(const FileSizeBound&) = delete;
    ~FileSizeBound() {
        if (active_) ::setrlimit(RLIMIT_FSIZE, &saved_);
    }

private:
    rlimit saved_{};
    bool active_ = false;
};

}  // namespace korvex::program_streams
