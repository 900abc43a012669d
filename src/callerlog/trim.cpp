#include "callerlog/trim.h"

#include <optional>

#include "callerlog/caller_log.h"
#include "common/fatal_stop.h"
#include "common/labelled_file.h"
#include "common/leftover_files.h"
#include "common/process_numbers.h"
#include "platform/bytes.h"
#include "platform/text_files.h"

namespace korvex {
namespace {

constexpr std::int64_t smallestLimit = 1000;
constexpr std::string_view entryBoundary = "**********";

std::string logPath(const RunContext& context) { return context.config.bbsDir + "MWORK\\CALLERS.LOG"; }
std::string temporaryPath(const RunContext& context) { return context.config.bbsDir + "MWORK\\TMP"; }
std::string trimFilePath(const RunContext& context) { return context.config.bbsDir + "MWORK\\CALLERS.TRM"; }

// The log is trimmed only when it is longer than 1.2 times the limit.
bool longEnoughToTrim(std::int64_t length, std::int64_t limit) { return length * 5 - limit > limit * 5; }

// Where the kept part of the log starts: the offset of its first line (a
// line holding the entry boundary, possibly only the tail of one) and of the
// line after it.
struct KeptPart {
    std::int64_t start = 0;
    std::int64_t restStart = 0;
};

KeptPart nextBoundaryLine(LineReader& reader) {
    for (;;) {
        std::int64_t start = reader.position();
        if (contains(reader.nextOrFail(), entryBoundary)) return {start, reader.position()};
    }
}

// Without saving, reading starts at the cut point itself, so that the last
// limit + 1 bytes remain to be read.
KeptPart keptPartFromCutPoint(InFile& log, std::int64_t cutPoint) {
    LineReader reader(log, cutPoint - 1);
    return nextBoundaryLine(reader);
}

// When the cut lines are saved, whole lines are read from the start: the
// first line, then lines until the position passes the cut point; the first
// boundary line after them starts the kept part.
KeptPart keptPartFromStart(InFile& log, std::int64_t cutPoint) {
    LineReader reader(log);
    reader.nextOrFail();
    for (std::int64_t recorded = 0; recorded < cutPoint;) {
        reader.nextOrFail();
        recorded = reader.position() + 1;
    }
    return nextBoundaryLine(reader);
}

// The old log is read as the temporary file's content: a failure names
// MWORK\TMP, as it would once the log had been moved there.
LabelledFile temporaryLabel(RunContext& context) { return LabelledFile(context, FileLabel::second, "MWORK\\TMP"); }

// Appends every line before the kept part to CALLERS.TRM, the boundary line
// with them.
void saveCutLines(RunContext& context, const KeptPart& kept) {
    auto log = context.files.openRead(logPath(context));
    LineReader reader(*log, 0, kept.restStart);
    appendTo(context.files, trimFilePath(context), [&](OutFile& trimFile) {
        // In pieces, so that a line of any length is saved whole.
        while (reader.nextInPieces([&](std::string_view piece) { trimFile.write(piece); })) trimFile.write(crlf);
        trimFile.flushToDisk();
    });
}

// The kept part is copied as it stands, byte for byte, a block at a time:
// its first line, whatever its length, and every line after it up to the
// length the scan read; what the BBS appends after that is carried over when
// the trimmed copy replaces the log.
void writeKeptPart(RunContext& context, const KeptPart& kept, OutFile& out) {
    auto log = temporaryLabel(context).openRead(logPath(context));
    FilePrefix counted(*log, context.state.callerLogLength);
    counted.seek(kept.start);
    std::string block(1 << 16, '\0');
    for (std::size_t got; (got = counted.read(block.data(), block.size())) > 0;) {
        out.write(std::string_view(block).substr(0, got));
    }
}

// The kept lines go to MWORK\TMP, which is flushed to disk; then the cut
// lines are saved when asked for, and only then MWORK\TMP replaces the log
// (at the run's commit). A log without a boundary line after the cut point
// is left whole. When the log is not replaced, CALLERS.TRM is cut back, so
// that a retry saves the cut lines once. Returns where the kept part starts.
std::int64_t replaceLog(RunContext& context, std::int64_t oldLength) {
    std::int64_t cutPoint = oldLength - context.options.trimLimit;
    KeptPart kept;
    {
        auto log = temporaryLabel(context).openRead(logPath(context));
        FilePrefix counted(*log, oldLength);
        kept = context.options.saveTrimmed ? keptPartFromStart(counted, cutPoint) : keptPartFromCutPoint(counted, cutPoint);
        // The copy needs the name: a MWORK\TMP of an earlier run is kept
        // aside (the log is there, it is open).
        keepLeftover(context, temporaryPath(context), logPath(context));
    }
    closeCallerLog(context);
    std::optional<AppendMark> savedLines;
    if (context.options.saveTrimmed) savedLines.emplace(context.files, trimFilePath(context));
    replaceFile(
        context.files, logPath(context),
        [&](OutFile& out) {
            writeKeptPart(context, kept, out);
            out.flushToDisk();
            if (context.options.saveTrimmed) saveCutLines(context, kept);
        },
        temporaryPath(context), oldLength);
    if (savedLines) savedLines->keep();
    return kept.start;
}

// The work file saves the bytes the scan read, less the bytes removed, as
// the next run's position (the next run reads what the BBS added after it).
void measureTrimmedLog(RunContext& context, std::int64_t removed) {
    LabelledFile(context, FileLabel::first, "CALLERS.LOG").keptOpen();
    context.state.callerLogLength -= removed;
}

}  // namespace

void restoreLogFromLeftover(RunContext& context) {
    if (context.options.trimLimit < smallestLimit || context.files.exists(logPath(context))) return;
    keepLeftover(context, temporaryPath(context), logPath(context));
}

void checkTrimOption(RunContext& context) {
    if (context.options.trimLimit >= smallestLimit) return;
    closeCallerLog(context);
    fatalStop(context, FatalStop::badTrimOption,
              "The number after /T must be 1 or more: the log is kept to about that many thousand bytes");
}

void trimCallerLog(RunContext& context) {
    std::int64_t oldLength = context.state.callerLogLength;
    if (context.state.positionHeld) return;  // nothing was counted
    if (!longEnoughToTrim(oldLength, context.options.trimLimit)) return;
    std::int64_t removed = 0;
    if (!context.trap.step(process::callerLog, [&] { removed = replaceLog(context, oldLength); })) return;
    measureTrimmedLog(context, removed);
}

void adjustLogPosition(RunContext& context) {
    RunState& state = context.state;
    if (state.logPosition > state.callerLogLength) state.logPosition = state.callerLogLength;
}

}  // namespace korvex
