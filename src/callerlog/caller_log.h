#pragma once
#include "common/run_context.h"

namespace korvex {

// Process 4: fatal stop 2 when MWORK\CALLERS.LOG is missing, otherwise opens
// it into context.callerLog and measures callerLogLength.
void openCallerLog(RunContext& context);

}  // namespace korvex
