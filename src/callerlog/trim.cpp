#include "callerlog/trim.h"

namespace korvex {

void trimCallerLog(RunContext&) {}
void adjustLogPosition(RunContext&) {}

}  // namespace korvex
