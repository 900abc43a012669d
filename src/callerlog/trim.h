#pragma once
#include "common/run_context.h"

namespace korvex {

// "/T" n (process 4, before the caller log is opened): a trim stopped after
// it moved the log to MWORK\TMP left the log only there; when the log is
// missing, that MWORK\TMP becomes the log again.
void restoreLogFromLeftover(RunContext& context);
// "/T" n (process 4, before the scan): fatal stop 3 for a limit below 1000
// bytes.
void checkTrimOption(RunContext& context);
// "/T" n with "/ST" (process 4, after the scan, so that every line it cuts
// has been counted): cuts the caller log to about the limit at an entry
// boundary and measures callerLogLength again, which the work file then
// saves: the saved position moves by the bytes removed. The log is replaced
// only once its new content is on disk.
void trimCallerLog(RunContext& context);
// Clamps logPosition to callerLogLength (every run).
void adjustLogPosition(RunContext& context);

}  // namespace korvex
