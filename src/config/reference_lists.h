#pragma once
#include "common/run_context.h"

namespace korvex {

void loadAcceptedExtensions(RunContext& context);  // KORVEX.ACX, process 2, only with "/U"
void loadExcludedFileNames(RunContext& context);   // KORVEX.TTX, process 2
void loadDoorMenu(RunContext& context);            // NWORK\DOORS.MNU into tallyItems, process 3
void loadExclusionList(RunContext& context);       // KORVEX.XCL, process 5, not with "/A"

}  // namespace korvex
