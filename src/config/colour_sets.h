#pragma once
#include "common/run_context.h"

namespace korvex {

// KORVEX.CLR, or the default colours for all five sets (process 3).
void loadColourSets(RunContext& context);

}  // namespace korvex
