#pragma once
#include "common/run_context.h"

namespace korvex {

// The file-area phase (process 6): FAREA.DAT (fatal stop 4 when missing),
// KORVEX.AFX, the stale UPCHK.DAT, the upload directories and KORVEX.CHK.
void buildFileAreaTable(RunContext& context);

}  // namespace korvex
