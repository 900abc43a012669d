#pragma once
#include "common/run_context.h"

namespace korvex {

void writeLastCallers(RunContext& context);   // process 8, with KORVEX.WRK
void writeActivityTally(RunContext& context); // process 9, with KORVEX.DOR
void writeNewCallers(RunContext& context);    // process 10, with KORVEX.GUY
void writeTopLists(RunContext& context);      // process 11, with KORVEX.DLD, .UPL, .FIL
void writeHourlyGraph(RunContext& context);   // process 12, with KORVEX.TIM

}  // namespace korvex
