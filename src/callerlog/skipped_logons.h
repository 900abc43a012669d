#pragma once
#include "common/run_context.h"

namespace korvex {

// After the scan: one KORVEX.LOG line, also on the console, with the number of
// logon lines the name rule skipped and their first names, so that no caller
// is left out without a word.
void reportSkippedLogons(RunContext& context);

}  // namespace korvex
