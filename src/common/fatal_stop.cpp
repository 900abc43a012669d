/*
 * Finds the row of a fatal stop in a table of texts, shows and logs what the row holds, adds the
 * cause if there is one, and ends the run by throwing RunEnded.
 */
#include "common/fatal_stop.h"

#include "platform/bytes.h"

namespace korvex {
namespace {

struct FatalStopText {
    FatalStop stop;
    const char* console;
    bool bell;
    const char* log;     // empty: no KORVEX.LOG line
    // Independent of the log text: a bad trim option has no log line of its own, yet its cause is
    // logged.
    bool causeInLog;
};

constexpr FatalStopText fatalStopTexts[] = {
    {FatalStop::configurationMissing, "Unable to find KORVEX.CFG!", false, "", false},
    {FatalStop::callerLogMissing, "Can NOT find the CALLERS.LOG! Program terminated!", true,
     " No CALLERS.LOG found! Program terminated!", true},
    {FatalStop::badTrimOption, "Please check your Trim option on the command line! Terminating!", false, "", true},
    {FatalStop::fileAreaFileMissing, "Can NOT find FAREA.DAT! Program terminated!", true,
     " No FAREA.DAT found! Program terminated!", true},
    {FatalStop::badBulletinName, "KORVEX.CFG holds a bulletin name that no DOS file name can be! Program terminated!",
     false, " KORVEX.CFG holds a bulletin name that no DOS file name can be! Program terminated!", true},
};

}  // namespace

void fatalStop(RunContext& context, FatalStop stop, const std::string& cause) {
    for (const auto& text : fatalStopTexts) {
        if (text.stop != stop) continue;
        context.console.line(std::string(text.console) + (text.bell ? std::string(1, bell) : ""), LineKind::stop);
        if (*text.log != '\0') context.log.message(text.log);
        if (cause.empty()) continue;
        context.console.line(cause, LineKind::stop);
        if (text.causeInLog) context.log.message(" " + cause);
    }
    // Stands after the loop so that the function throws even for a stop without a row, as its
    // noreturn promise demands.
    throw RunEnded{RunEnd::fatalStop};
}

}  // namespace korvex
