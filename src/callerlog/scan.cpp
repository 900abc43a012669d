#include "callerlog/scan.h"

#include <utility>

#include "callerlog/call_tracker.h"
#include "callerlog/caller_log.h"
#include "common/process_numbers.h"
#include "platform/bytes.h"
#include "platform/processors.h"
#include "platform/text_files.h"

namespace korvex {
namespace {

constexpr int ctrlC = 3;
constexpr unsigned workersTakingNotes = 3;  // fewer have no time to spare for the notes

std::string callerLogPath(const RunContext& context) { return context.config.bbsDir + "MWORK\\CALLERS.LOG"; }

// What the reading met that the sysop should know: lines too long to be
// kept whole, and LF line ends, at which the scan stopped.
void reportLogShape(RunContext& context, const MatchedLog& log) {
    if (log.longLines() > 0) {
        std::string limit = digits(static_cast<std::int64_t>(MatchedLog::longestWholeLine));
        context.trap.step(process::scan, [&] {
            context.log.message(longLinesMessage(callerLogPath(context), static_cast<std::int64_t>(log.longLines()),
                                                 "each was searched whole, only its first " + limit +
                                                     " bytes were used"));
        });
    }
    if (auto stop = log.lineFeedStop()) {
        std::string text = " " + callerLogPath(context) + " has LF line ends from byte " + digits(*stop + 1) +
                           " on, so its lines cannot be told apart there: they were not counted; convert it to"
                           " CR LF line ends (for example with unix2dos) and the next run counts them";
        context.console.line(text.substr(1), LineKind::warning);
        context.trap.step(process::scan, [&] { context.log.message(text); });
    }
}

void scanLines(RunContext& context, const ScanHooks& hooks) {
    CallTracker scanner(context, hooks);
    LineMatcher& matcher = scanner.matcher();
    std::int64_t start = context.state.scanStart();
    // With few processors the workers' matching is what the scan waits
    // for: the scan then takes its notes itself.
    unsigned workers = MatchedLog::workersFor(usableProcessors());
    MatchedLog::Shape shape{workers};
    shape.stopAtLineFeedTail = true;
    MatchedLog log(*openedCallerLog(context), start, context.state.callerLogLength, matcher, shape,
                   workers >= workersTakingNotes ? scanner.noteTaker() : MatchedLog::NoteTaker{});
    ProgressReport progress(context.console, "Scanning CALLERS.LOG", context.state.callerLogLength - start);
    std::int64_t blockBytes = 0;  // bytes of the lines visited in this block, each with its CR LF
    std::string withoutNul;
    // The host keyboard raises a flag while a key waits: only then is it polled.
    const std::atomic<bool>* keyWaiting = context.keyboard.waitingFlag();
    auto ctrlCPressed = [&] {
        return (keyWaiting == nullptr || keyWaiting->load(std::memory_order_relaxed)) &&
               context.keyboard.poll() == ctrlC;
    };
    auto visit = [&](const LineMatcher::Line& line, const MatchedLog::Notes* notes) {
        blockBytes += static_cast<std::int64_t>(line.bytes.size()) + 2;
        if (ctrlCPressed()) throw RunEnded{RunEnd::interrupted};
        if (line.holdsNul) {
            withoutNul.clear();
            for (char c : line.bytes) {
                if (c != '\0') withoutNul.push_back(c);
            }
            LineMatcher::Found found = matcher.match(withoutNul);
            char first = withoutNul.empty() ? '\0' : withoutNul[0];
            context.trap.step(process::scan, [&] { scanner.line(withoutNul, found, first, nullptr); });
        } else if (line.found.mask == 0) {
            scanner.lineWithoutEvents(line.found.others);
        } else {
            context.trap.step(process::scan, [&] { scanner.line(line.bytes, line.found, line.first, notes); });
        }
    };
    for (bool more = true; more;) {
        if (!context.trap.step(process::scan, [&] { more = log.nextBlock(visit); })) break;
        progress.advance(std::exchange(blockBytes, 0));
    }
    // The lines from a LF line end on wait, uncounted, for the next run.
    if (auto stop = log.lineFeedStop()) context.state.callerLogLength = *stop;
    reportLogShape(context, log);
}

}  // namespace

void prepareScan(RunContext& context) {
    context.stats.tallyChanged = false;
    context.stats.newCallers.count = 0;
}

void scanCallerLog(RunContext& context, const ScanHooks& hooks) {
    if (openedCallerLog(context) == nullptr) fail(situation::badFileNameOrNumber, "caller log not open");
    auto finish = [&] {
        closeCallerLog(context);
        if (hooks.finish) hooks.finish(context);
    };
    try {
        scanLines(context, hooks);
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

}  // namespace korvex
