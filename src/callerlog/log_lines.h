#pragma once
// The caller log read from a start offset up to a limit and matched in
// blocks of whole lines on worker threads, handed out line by line in log
// order on the calling thread.
//
// A line ends at a CR; a LF right after the CR goes with it. A line of up to
// longLine bytes is matched and handed out as it stands. A longer line is
// held in bounded memory: what it contains is worked out over the whole line
// (in overlapping windows, NUL bytes left out), and it is handed out as its
// first longLine bytes without NUL bytes.
//
// The reading can leave out the last line when no line end of its own ends
// it: the BBS may still be writing it, or it holds a LF (lines whose line
// ends were turned into LF alone). A LF at the start offset right after a CR
// is the rest of the line end before it.
//
// The workers can also take notes for the scan: for each whole line without
// NUL bytes in which a noted text was found, a few numbers worked out from
// the line alone, handed out with it.
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "callerlog/line_matcher.h"
#include "platform/bytes.h"
#include "platform/file_system.h"

namespace korvex {

using LineNotes = std::array<std::uint32_t, 3>;
struct LineNoteTaker {
    std::uint32_t notedMask = 0;  // lines with any of these mask bits are noted
    std::function<LineNotes(std::string_view line, std::uint32_t mask)> take;
};

class MatchedLog {
public:
    static constexpr std::size_t longestWholeLine = 65536;
    static constexpr std::size_t bytesPerBlock = 1 << 16;
    struct Shape {
        unsigned workers = 1;                       // threads that read and match
        std::size_t longLine = longestWholeLine;    // longest line handed out whole
        std::size_t blockSize = bytesPerBlock;      // bytes read at a time (at least longLine + 2 are)
        bool leaveUnendedTail = false;              // leave out a last line without its line end
        bool plainRuns = false;                     // the workers find the runs of plain lines
    };

    using Notes = LineNotes;
    using NoteTaker = LineNoteTaker;

    MatchedLog(InFile& file, std::int64_t start, std::int64_t limit, const LineMatcher& matcher, Shape shape,
               NoteTaker notes = {});
    ~MatchedLog();
    MatchedLog(const MatchedLog&) = delete;
    MatchedLog& operator=(const MatchedLog&) = delete;

    // The lines of the next block, visited in order with their notes (null
    // when the line was not noted); false at the end of the input. A failure
    // to read is raised here, and again on every later call.
    template <class Visit>
    bool nextBlock(Visit&& visit) {
        return nextBlockOf(visit, [&](const Block& block) {
            const Notes* nextNotes = block.notes.data();
            block.matcher->forEachLine([&](const LineMatcher::Line& line) {
                bool hasNotes = line.bytes.size() <= shape_.longLine && noted(line);
                visitWhole(block, line, hasNotes ? nextNotes++ : nullptr, visit);
            });
        });
    }

    // A run of plain lines: lines kept whole, without NUL bytes, in which no
    // masked text was found. What matters of them: how many they are, the
    // other texts found in them in their order, and the bytes they take in
    // the log, line ends included.
    struct PlainRun {
        std::size_t lines = 0;
        std::span<const std::uint32_t> others;
        std::int64_t bytes = 0;
    };

    // As nextBlock(visit), except that with plainRuns each run of plain
    // lines goes to run in one call, before the line that follows it. The
    // workers find the runs, so that the lines are taken in fewer steps.
    template <class Visit, class Run>
    bool nextBlock(Visit&& visit, Run&& run) {
        if (!shape_.plainRuns) return nextBlock(visit);
        return nextBlockOf(visit, [&](const Block& block) {
            const Notes* nextNotes = block.notes.data();
            block.matcher->forEachLineOrRun(
                [&](const LineMatcher::Line& line) {
                    bool hasNotes = line.bytes.size() <= shape_.longLine && noted(line);
                    visitWhole(block, line, hasNotes ? nextNotes++ : nullptr, visit);
                },
                [&](std::size_t lines, std::span<const std::uint32_t> others, std::int64_t bytes) {
                    run(PlainRun{lines, others, bytes});
                });
        });
    }

    // Lines longer than longLine so far.
    std::size_t longLines() const { return longLines_; }
    // With leaveUnendedTail: the last line when it was left out.
    struct Unended {
        std::int64_t at = 0;        // offset of its first byte
        bool heldLineFeed = false;  // a LF in it: the log has LF line ends there
        bool operator==(const Unended&) const = default;
    };
    std::optional<Unended> unendedTail() const { return unended_; }

    // Threads worth running beside the scan on this machine.
    static unsigned workersFor(unsigned processors);

private:
    static constexpr std::size_t noStop = std::string_view::npos;
    struct Block {
        std::unique_ptr<LineMatcher> matcher;
        std::vector<char> bytes;
        std::size_t size = 0;
        std::int64_t start = 0;                      // offset of its first byte in the log
        std::size_t stopLine = noStop;  // offset of a last line left out
        bool stopHeldLineFeed = false;
        std::atomic<bool> ready = false;  // filled and matched; set and cleared without the lock
        bool isLong = false;
        bool end = false;
        std::exception_ptr failure;
        std::string longText;
        std::uint32_t longMask = 0;
        std::vector<std::uint32_t> longOthers;
        std::vector<Notes> notes;  // of the noted lines, in order
    };

    // The next block: a long line goes to visit, a block of whole lines to
    // wholeLines.
    template <class Visit, class WholeLines>
    bool nextBlockOf(Visit& visit, WholeLines&& wholeLines) {
        if (unended_) return false;
        const Block* block = take();
        if (block == nullptr) return false;
        if (block->isLong) {
            visitLong(*block, visit);
        } else {
            wholeLines(*block);
        }
        release();
        return true;
    }

    template <class Visit>
    void visitLong(const Block& block, Visit& visit) {
        if (block.stopLine != noStop) {
            unended_ = Unended{block.start, block.stopHeldLineFeed};
            return;
        }
        ++longLines_;
        const std::string& text = block.longText;
        visit(LineMatcher::Line{text, false, {block.longMask, block.longOthers}, firstByte(text)},
              static_cast<const Notes*>(nullptr));
    }

    // A line of a block of whole lines: left out when it is a last line
    // without its line end, cut when it is long.
    template <class Visit>
    void visitWhole(const Block& block, const LineMatcher::Line& line, const Notes* notes, Visit& visit) {
        if (block.stopLine != noStop && line.bytes.data() == block.bytes.data() + block.stopLine) {
            unended_ = Unended{block.start + static_cast<std::int64_t>(block.stopLine), block.stopHeldLineFeed};
        } else if (line.bytes.size() > shape_.longLine) {
            visit(cut(line), static_cast<const Notes*>(nullptr));
        } else {
            visit(line, notes);
        }
    }

    bool noted(const LineMatcher::Line& line) const {
        return (line.found.mask & notes_.notedMask) != 0 && !line.holdsNul;
    }
    // The notes of the block's lines, and with plainRuns its runs of plain
    // lines marked.
    void sortLines(Block& block);

    void work(LineMatcher& windowMatcher);
    bool produce(LineMatcher& windowMatcher, bool forScan);
    bool fill(Block& block, LineMatcher& windowMatcher);
    std::size_t readInto(char* to, std::size_t size);
    void readLongLine(Block& block, LineMatcher& windowMatcher);
    // A line of a block longer than longLine: its bytes without NULs, cut,
    // with what the whole line contains.
    LineMatcher::Line cut(const LineMatcher::Line& line);
    const Block* take();
    void release();

    InFile& file_;
    const Shape shape_;
    const NoteTaker notes_;
    const std::size_t capacity_;  // a block: at least a line of longLine bytes with its CR and LF
    const std::size_t overlap_;   // bytes a window shares with the one before it
    const std::int64_t start_;
    std::int64_t remaining_;
    std::int64_t read_ = 0;      // bytes read from start_ on
    std::vector<char> pending_;  // bytes read past the last whole line of a block
    std::size_t pendingSize_ = 0;
    bool lineFeedMaySkip_ = false;  // the last block ended in a CR whose next byte was not read yet
    bool inputEnded_ = false;

    // With two workers or more, each has a processor of its own: a worker
    // waiting for a free block looks again now and then rather than be
    // woken, so that the scan's thread makes no call to wake it.
    const bool workersPoll_;
    std::vector<Block> blocks_;
    // The scan takes a ready block and hands it back without the lock; the
    // lock is taken only to wait, or to wake one who waits.
    std::atomic<std::uint64_t> nextToFill_ = 0;  // number of the next block a worker fills
    std::atomic<std::uint64_t> nextToTake_ = 0;  // number of the next block handed out
    bool stopping_ = false;
    std::atomic<unsigned> workersWaiting_ = 0;  // for a block to fill (the one reading)
    std::atomic<bool> scanWaiting_ = false;     // for the block it needs to be ready
    std::atomic<bool> wakeSent_ = false;        // to the worker waiting for a block to fill
    std::mutex reading_;  // one worker reads at a time, in block order
    std::mutex state_;
    std::condition_variable blockFree_;
    std::condition_variable blockReady_;
    std::vector<std::thread> workers_;

    std::unique_ptr<LineMatcher> cutMatcher_;  // the scan's own: long lines, blocks it reads itself
    std::string cutText_;
    std::size_t longLines_ = 0;
    std::optional<Unended> unended_;
};

}  // namespace korvex
