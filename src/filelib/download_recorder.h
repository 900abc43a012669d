#pragma once
#include <string>

#include "common/run_context.h"

namespace korvex {

// One download line of the caller log (process 13).
void recordDownload(RunContext& context, const std::string& logLine);

}  // namespace korvex
