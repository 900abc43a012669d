/*
 * Sums up in one warning, for log and console alike, the logon lines the scan skipped; a run
 * without any stays silent.
 */
#include "callerlog/skipped_logons.h"

#include "common/caller_text.h"
#include "platform/bytes.h"

namespace korvex {

void reportSkippedLogons(RunContext& context) {
    const SkippedLogons& skipped = context.state.skippedLogons;
    if (skipped.count == 0) return;
    std::string names;
    for (const std::string& name : skipped.names) {
        names += (names.empty() ? "\"" : ", \"") + callerText(trim(name)) + "\"";
    }
    // More lines may be counted than names kept: 12 counted with 5 names kept ends in ", ...".
    if (static_cast<std::size_t>(skipped.count) > skipped.names.size()) names += ", ...";
    std::string text =
        " " + digits(skipped.count) + " logon line(s) skipped, names with 4 or more non-letters: " + names;
    context.log.message(text);
    context.console.line(text.substr(1), LineKind::warning);
}

}  // namespace korvex
