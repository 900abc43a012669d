#pragma once
#include "common/run_context.h"

namespace korvex {

// KORVEX.FPR keeps, beside the saved position, the caller-log bytes just
// before it: the position on its first line, up to 64 bytes in hexadecimal
// on the second. Written with KORVEX.WRK, in the same commit; a position
// without a fingerprint (no caller log) is read as before.
void saveLogFingerprint(RunContext& context);

// Process 4, before the position is clamped: when the log no longer holds
// the fingerprint's bytes just before logPosition, the scan goes on right
// after the place where they are now (the log was cut at the front), or,
// when they are nowhere, reads the whole log as new lines (it was
// replaced); one KORVEX.LOG line says which. Without a fingerprint that
// belongs to logPosition nothing changes.
void checkLogFingerprint(RunContext& context);

}  // namespace korvex
