#pragma once
#include "common/run_context.h"

namespace korvex {

// "/U": checks the uploads queued in UPCHK.DAT (process 17).
void runUploadChecker(RunContext& context);

}  // namespace korvex
