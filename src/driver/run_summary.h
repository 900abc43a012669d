#pragma once
// The one KORVEX.LOG line that sums up a run that went through to its end,
// and what the run left undone: failures it logged, uploads still queued.
#include <cstdint>

#include "common/run_context.h"

namespace korvex {

// Uploads still waiting in UPCHK.DAT: its records less those KORVEX.UPQ
// notes as done; 0 without a queue.
std::int64_t uploadsWaiting(RunContext& context);

// Calls counted, downloads, uploads checked, failed and left unchecked,
// bytes trimmed and the seconds the run took.
void logRunSummary(RunContext& context);

}  // namespace korvex
