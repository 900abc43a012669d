#include "common/path_report.h"

namespace korvex {

void reportPath(RunContext& context, const std::string& path) {
    std::string explanation = context.files.explainPath(path);
    context.log.message(" " + explanation);
    context.console.line(explanation, colour::red);
}

void reportPathOnce(RunContext& context, const std::string& path) {
    if (context.state.reportedPaths.contains(path)) return;
    reportPath(context, path);
    context.state.reportedPaths.insert(path);
}

}  // namespace korvex
