#pragma once
// The fatal stops: each shows its console text, writes its KORVEX.LOG line
// where it has one, and ends the run with exit code 0.
#include "common/run_context.h"

namespace korvex {

enum class FatalStop {
    configurationMissing = 1,
    callerLogMissing = 2,
    badTrimOption = 3,
    fileAreaFileMissing = 4,
};

[[noreturn]] void fatalStop(RunContext& context, FatalStop stop);

}  // namespace korvex
