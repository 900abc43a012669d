#pragma once
#include "common/run_context.h"

namespace korvex {

// "/T" n with "/ST" (process 4): fatal stop 3 for a limit below 1000 bytes;
// otherwise cuts the caller log to about the limit at an entry boundary,
// reopens it, measures callerLogLength again and moves logPosition by the
// bytes removed. The log is replaced only once its new content is on disk.
void trimCallerLog(RunContext& context);
// Clamps logPosition to callerLogLength (every run).
void adjustLogPosition(RunContext& context);

}  // namespace korvex
