#pragma once
#include <string>

#include "common/run_context.h"

namespace korvex {

// Appends one whole line (with CR LF) to a report file the system only ever
// adds to, naming the file in the second file label once it is open.
void appendReportLine(RunContext& context, const std::string& path, const std::string& label,
                      const std::string& line);

// One line to KORVEX.LOG (under the error trap, as `process`) and a red
// console line led by the time.
void reportTimedProblem(RunContext& context, int process, const std::string& logText,
                        const std::string& consoleText);

}  // namespace korvex
