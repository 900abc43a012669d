#pragma once
// KORVEX.LOG: message lines of date, blank, time and text, appended.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/file_system.h"
#include "platform/services.h"

namespace korvex {

class ActivityLog {
public:
    ActivityLog(FileSystem& files, Clock& clock, const std::string& workDir)
        : files_(files), clock_(clock), workDir_(workDir) {}
    // Appends date, " ", time and the text (which begins with a blank).
    void message(std::string_view text);
    // Appends a line as it stands.
    void rawLine(std::string_view line);
    // Notes, when there were any, the lines of a file that its reader cut to
    // the longest line it keeps.
    void longLines(std::string_view file, std::int64_t count);

private:
    FileSystem& files_;
    Clock& clock_;
    const std::string& workDir_;
};

}  // namespace korvex
