#pragma once
// The one KORVEX.LOG line that sums up a run that went through to its end,
// and what the run left undone: failures it logged, uploads still queued.
#include "common/run_context.h"

namespace korvex {

// Calls counted, downloads, uploads checked, failed and left unchecked,
// bytes trimmed and the seconds the run took; the uploads still waiting in
// UPCHK.DAT are noted in the run's tally.
void logRunSummary(RunContext& context);

}  // namespace korvex
