#include "callerlog/scan.h"

namespace korvex {

void prepareScan(RunContext&) {}
void scanCallerLog(RunContext&, const ScanHooks&) {}

}  // namespace korvex
