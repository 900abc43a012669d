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
constexpr unsigned workersFindingRuns = 3;

std::string callerLogPath(const RunContext& context) { return context.config.bbsDir + "MWORK\\CALLERS.LOG"; }

// What the reading met that the sysop should know: lines too long to be
// kept whole, LF line ends and a last line without its line end, at which
// the scan stopped.
void reportLogShape(RunContext& context, const MatchedLog& log) {
    if (log.longLines() > 0) {
        std::string limit = digits(static_cast<std::int64_t>(MatchedLog::longestWholeLine));
        context.trap.step(process::scan, [&] {
            context.log.message(longLinesMessage(callerLogPath(context), static_cast<std::int64_t>(log.longLines()),
                                                 "each was searched whole, only its first " + limit +
                                                     " bytes were used"));
        });
    }
    auto tail = log.unendedTail();
    if (tail && tail->heldLineFeed) {
        std::string text = " " + callerLogPath(context) + " has LF line ends from byte " + digits(tail->at + 1) +
                           " on, so its lines cannot be told apart there: they were not counted; convert it to"
                           " CR LF line ends (for example with unix2dos) and the next run counts them";
        context.console.line(text.substr(1), LineKind::warning);
        context.trap.step(process::scan, [&] { context.log.message(text); });
    } else if (tail) {
        context.trap.step(process::scan, [&] {
            context.log.message(" The last line of " + callerLogPath(context) + " (from byte " + digits(tail->at + 1) +
                                ") has no line end yet, as while the BBS writes it: the next run counts it");
        });
    }
}

// What the scan does with each line, in log order. Most lines hold no event
// text: they come in runs, each taken at once; the others go out of the
// loop, so that the loop stays small.
class LineVisit {
public:
    LineVisit(RunContext& context, CallTracker& scanner)
        : context_(context), scanner_(scanner), keyWaiting_(context.keyboard.waitingFlag()) {}

    void operator()(const LineMatcher::Line& line, const MatchedLog::Notes* notes) {
        blockBytes_ += static_cast<std::int64_t>(line.bytes.size()) + 2;
        if (ctrlCPressed()) throw RunEnded{RunEnd::interrupted};
        if (line.found.mask == 0 && !line.holdsNul) {
            scanner_.linesWithoutEvents(1, line.found.others);
        } else {
            lineWithTexts(line, notes);
        }
    }

    // A keyboard that raises no flag is polled once for each line of the run,
    // as for any line.
    void operator()(const MatchedLog::PlainRun& run) {
        blockBytes_ += run.bytes;
        std::size_t polls = keyWaiting_ != nullptr ? 1 : run.lines;
        for (std::size_t k = 0; k < polls; ++k) {
            if (ctrlCPressed()) throw RunEnded{RunEnd::interrupted};
        }
        scanner_.linesWithoutEvents(run.lines, run.others);
    }

    // Bytes of the lines visited since the last call, each with its CR LF.
    std::int64_t takeBytes() { return std::exchange(blockBytes_, 0); }

private:
    // The host keyboard raises a flag while a key waits: only then is it polled.
    bool ctrlCPressed() {
        return (keyWaiting_ == nullptr || keyWaiting_->load(std::memory_order_relaxed)) &&
               context_.keyboard.poll() == ctrlC;
    }

    [[gnu::noinline]] void lineWithTexts(const LineMatcher::Line& line, const MatchedLog::Notes* notes) {
        if (line.holdsNul) {
            copyWithoutNuls(line.bytes, withoutNul_);
            LineMatcher::Found found = scanner_.matcher().match(withoutNul_);
            context_.trap.step(process::scan,
                               [&] { scanner_.line(withoutNul_, found, firstByte(withoutNul_), nullptr); });
        } else {
            context_.trap.step(process::scan, [&] { scanner_.line(line.bytes, line.found, line.first, notes); });
        }
    }

    RunContext& context_;
    CallTracker& scanner_;
    const std::atomic<bool>* const keyWaiting_;
    std::int64_t blockBytes_ = 0;
    std::string withoutNul_;
};

void scanLines(RunContext& context, const ScanHooks& hooks) {
    CallTracker scanner(context, hooks);
    LineMatcher& matcher = scanner.matcher();
    std::int64_t start = context.state.scanStart();
    // The workers take the notes: even the one worker of two processors
    // matches faster than the scan takes the lines. Runs of plain lines
    // gain only where three or more workers have time to spare.
    MatchedLog::Shape shape{MatchedLog::workersFor(usableProcessors())};
    shape.leaveUnendedTail = true;
    shape.plainRuns = shape.workers >= workersFindingRuns;
    MatchedLog log(*openedCallerLog(context), start, context.state.callerLogLength, matcher, shape,
                   scanner.noteTaker());
    ProgressReport progress(context.console, "Scanning CALLERS.LOG", context.state.callerLogLength - start);
    LineVisit visit(context, scanner);
    for (bool more = true; more;) {
        if (!context.trap.step(process::scan, [&] { more = log.nextBlock(visit, visit); })) break;
        progress.advance(visit.takeBytes());
    }
    // A last line without its line end, and the lines from a LF line end
    // on, wait uncounted for the next run.
    if (auto tail = log.unendedTail()) context.state.callerLogLength = tail->at;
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
