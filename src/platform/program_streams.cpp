/*
 * Hands text to a descriptor piece by piece, and tests whether a file can be run.
 */
#include "platform/program_streams.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace korvex::program_streams {

void writeAll(int fd, std::string_view text) {
    while (!text.empty()) {
        ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0 && errno == EINTR) continue;
        // A failure other than an interruption drops the remaining text, and the caller is not
        // told.
        if (written <= 0) return;
        text.remove_prefix(static_cast<std::size_t>(written));
    }
}

bool isExecutableFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace korvex::program_streams
