#pragma once
#include <functional>
#include <string>
#include <string_view>

#include "common/run_context.h"

namespace korvex {

// What the scan hands on for downloads and uploads: the log line as read
// (valid during the call); and what it calls when it ends, however it ends.
struct ScanHooks {
    std::function<void(RunContext&, std::string_view)> download;
    std::function<void(RunContext&, std::string_view)> upload;
    std::function<void(RunContext&)> finish{};
};

// Process 6 step 21: clears the tally-changed flag and the new callers of the
// run (the log is read from logPosition by the scan itself).
void prepareScan(RunContext& context);
// Process 7: reads the caller log from logPosition to callerLogLength.
void scanCallerLog(RunContext& context, const ScanHooks& hooks);

}  // namespace korvex
