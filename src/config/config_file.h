#pragma once
#include "common/run_context.h"

namespace korvex {

// Reads KORVEX.CFG from the current directory (process 1); without it the run
// ends with fatal stop 1.
void readConfiguration(RunContext& context);

}  // namespace korvex
