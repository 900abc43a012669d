#pragma once
// After a message about a file that cannot be found or opened: one more line,
// in red on the console and in KORVEX.LOG, saying how its DOS path resolved
// on this host (FileSystem::explainPath).
#include <string>

#include "common/run_context.h"

namespace korvex {

void reportPath(RunContext& context, const std::string& path);
// The same once per run for each path, for paths met again on every download.
void reportPathOnce(RunContext& context, const std::string& path);

}  // namespace korvex
