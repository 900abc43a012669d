#pragma once
#include "common/run_context.h"

namespace korvex {

// "/T" n with "/ST": cuts the caller log (process 4); fatal stop 3 for a limit
// below 1000 bytes. Reopens the log and measures callerLogLength again.
void trimCallerLog(RunContext& context);
// Shifts logPosition by a trim and clamps it to callerLogLength (every run).
void adjustLogPosition(RunContext& context);

}  // namespace korvex
