#include "filelib/report_lines.h"

#include "platform/bytes.h"

namespace korvex {

void appendReportLine(RunContext& context, const std::string& path, const std::string& label,
                      const std::string& line) {
    auto file = context.files.openAppend(path);
    context.trap.currentFile2 = label;
    file->write(line + std::string(crlf));
    file->flush();
}

}  // namespace korvex
