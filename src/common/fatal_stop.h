#pragma once
// The fatal stops: each shows its console text, writes its KORVEX.LOG line
// where it has one, and ends the run. A cause, when given, follows as one more
// line: on the console, and in KORVEX.LOG except for a missing KORVEX.CFG
// (korvex may then have been started in some other folder).
#include <string>

#include "common/run_context.h"

namespace korvex {

enum class FatalStop {
    configurationMissing = 1,
    callerLogMissing = 2,
    badTrimOption = 3,
    fileAreaFileMissing = 4,
    badBulletinName = 5,
};

[[noreturn]] void fatalStop(RunContext& context, FatalStop stop, const std::string& cause = {});

}  // namespace korvex
