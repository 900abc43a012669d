#pragma once
#include "common/run_context.h"

namespace korvex {

// The rows each bulletin shows; a title that names its count takes it from
// here.
inline constexpr int lastCallersShown = 15;
inline constexpr int newCallersShown = 15;
inline constexpr int topListShown = 15;
inline constexpr int hourlyGraphRows = 10;

void writeLastCallers(RunContext& context);   // process 8, with KORVEX.WRK
void writeActivityTally(RunContext& context); // process 9, with KORVEX.DOR
void writeNewCallers(RunContext& context);    // process 10, with KORVEX.GUY
void writeTopLists(RunContext& context);      // process 11, with KORVEX.DLD, .UPL, .FIL
void writeHourlyGraph(RunContext& context);   // process 12, with KORVEX.TIM

}  // namespace korvex
