/*
 * Message and longLines both end in rawLine, which alone names the log file; a Failure while
 * appending passes through to the caller.
 */
#include "common/activity_log.h"

#include "platform/text_files.h"

namespace korvex {

void ActivityLog::message(std::string_view text) {
    rawLine(clock_.date() + " " + clock_.time() + std::string(text));
}

void ActivityLog::longLines(std::string_view file, std::int64_t count) {
    if (count > 0) message(longLinesMessage(file, count));
}

void ActivityLog::rawLine(std::string_view line) { appendLine(files_, workDir_ + "KORVEX.LOG", line); }

}  // namespace korvex
