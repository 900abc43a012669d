/*
 * Writes single report lines: one way appends to a labelled report file, the other sends a problem
 * to both log and console.
 */
#include "filelib/report_lines.h"

#include "common/labelled_file.h"
#include "platform/bytes.h"
#include "platform/text_files.h"

namespace korvex {

void appendReportLine(RunContext& context, const std::string& path, const std::string& label,
                      const std::string& line) {
    LabelledFile(context, FileLabel::second, label).append(path, [&](OutFile& file) {
        file.write(line + std::string(crlf));
    });
}

void reportTimedProblem(RunContext& context, int process, const std::string& logText,
                        const std::string& consoleText) {
    // Only the log message runs under the trap, and its result is not used: the console line does
    // not depend on it.
    context.trap.step(process, [&] { context.log.message(logText); });
    context.console.line(context.clock.time() + consoleText, LineKind::warning);
}

}  // namespace korvex
