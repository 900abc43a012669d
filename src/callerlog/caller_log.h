#pragma once
#include "common/run_context.h"

namespace korvex {

// The caller log is held open from process 4 to the end of the scan; only
// these three open, give and close it.

// Process 4: fatal stop 2 when MWORK\CALLERS.LOG is missing, otherwise opens
// it and measures callerLogLength.
void openCallerLog(RunContext& context);
// The open caller log; none when it is not open.
InFile* openedCallerLog(RunContext& context);
void closeCallerLog(RunContext& context);

}  // namespace korvex
