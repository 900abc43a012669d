#pragma once
#include "common/run_context.h"

namespace korvex {

// KORVEX.FPR keeps, beside the saved position, the caller-log bytes just
// before it: the position on its first line, up to 64 bytes in hexadecimal
// on the second, up to 256 of the log's first bytes on the third. Written
// with KORVEX.WRK, in the same commit, unless the position was held; a
// position without a fingerprint (no caller log) is read as before.
void saveLogFingerprint(RunContext& context);

// Process 4, before the position is clamped: when the log no longer holds
// the fingerprint's bytes just before logPosition, the scan goes on right
// after the one place where they are now, as they were (the log was cut at
// the front, or changed before them) or with their line ends converted.
// When they are nowhere and the log begins with other bytes, it was
// replaced: the whole log is read as new lines. When they are in it more
// than once, or nowhere while the log begins as it did (changed in place),
// the position is held: nothing is counted. One KORVEX.LOG line says which.
// Without a fingerprint that belongs to logPosition nothing changes.
void checkLogFingerprint(RunContext& context);

}  // namespace korvex
