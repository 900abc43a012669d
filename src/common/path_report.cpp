/*
 * Asks the file system how a path resolved and passes the answer on, with a set in the run state
 * holding back repeats.
 */
#include "common/path_report.h"

namespace korvex {

void reportPath(RunContext& context, const std::string& path, PathReport where) {
    std::string explanation = context.files.explainPath(path);
    if (where == PathReport::consoleAndLog) context.log.message(" " + explanation);
    context.console.line(explanation, LineKind::warning);
}

void reportPathOnce(RunContext& context, const std::string& path, PathReport where) {
    if (context.state.reportedPaths.contains(path)) return;
    reportPath(context, path, where);
    // Noted only after the report went through, so one that failed is tried again.
    context.state.reportedPaths.insert(path);
}

}  // namespace korvex
