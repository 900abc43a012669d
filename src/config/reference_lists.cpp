#include "config/reference_lists.h"

namespace korvex {

void loadAcceptedExtensions(RunContext&) {}
void loadExcludedFileNames(RunContext&) {}
void loadDoorMenu(RunContext&) {}
void loadExclusionList(RunContext&) {}

}  // namespace korvex
