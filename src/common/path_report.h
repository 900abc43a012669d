#pragma once
// After a message about a file that cannot be found or opened: one more line,
// in red on the console and in KORVEX.LOG, saying how its DOS path resolved
// on this host (FileSystem::explainPath). A message that goes to the console
// only is followed there only.
#include <string>

#include "common/run_context.h"

namespace korvex {

enum class PathReport { consoleAndLog, consoleOnly };

void reportPath(RunContext& context, const std::string& path, PathReport where = PathReport::consoleAndLog);
// The same once per run for each path, for paths met again and again.
void reportPathOnce(RunContext& context, const std::string& path, PathReport where = PathReport::consoleAndLog);

}  // namespace korvex
