#pragma once
#include <string>

#include "common/run_context.h"

namespace korvex {

// One upload line of the caller log, in a counting run (process 7).
void handleUpload(RunContext& context, const std::string& logLine);

}  // namespace korvex
