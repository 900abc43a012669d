#pragma once
// Finds which of a set of texts each caller-log line contains. Some texts are
// looked for in the upper-cased line, the others as written; an empty text is
// contained in every non-empty line. Built once per run: one Aho-Corasick
// automaton over upper-cased bytes, whose hits on texts that are looked for
// as written are confirmed against the line's own bytes.
//
// A block of lines is split and matched in the same pass: a CR ends a line,
// a LF right after a CR goes with it, NUL bytes do not count. The block is
// cut into four parts that four copies of the automaton walk side by side,
// so that their table look-ups overlap.
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korvex {

class LineMatcher {
public:
    struct Text {
        std::string text;
        bool ignoreCase;
    };
    // The first maskedTexts texts (at most 32) are reported as bits of a mask,
    // the others as a list of their numbers.
    LineMatcher(const std::vector<Text>& texts, std::uint32_t maskedTexts);
    LineMatcher(const LineMatcher&) = delete;
    // Another matcher for the same texts, sharing this one's automaton.
    std::unique_ptr<LineMatcher> another() const;
    // The length of the longest text.
    std::size_t longestText() const { return longest_; }
    LineMatcher& operator=(const LineMatcher&) = delete;

    // What a line contains: bit n of the mask for the masked text n, and the
    // numbers of the other texts, each once.
    struct Found {
        std::uint32_t mask = 0;
        std::span<const std::uint32_t> others;
    };
    // A line of the last block: its bytes (CR and the LF after it left out)
    // and what it contains.
    struct Line {
        std::string_view bytes;
        bool holdsNul;  // its bytes still hold NUL bytes, and nothing was worked out
        Found found;
        char first = '\0';  // its first byte (NUL when it has none), known without reading its bytes again
    };

    // Splits bytes into lines and matches them. Unless they end the input,
    // the bytes end with a line end (a CR, with its LF if one follows).
    void matchBlock(std::string_view bytes);
    // Calls visit with each line of the last block, in order.
    template <class Visit>
    void forEachLine(Visit&& visit) const {
        for (const Stream& stream : streams_) {
            for (const LineSpan& span : stream.lines) visit(lineOf(stream, span));
        }
    }

    // Marks the runs of lines of the last block for which plain(line)
    // holds, each at its first line; a run lies within one part of the block
    // and holds at most 65,535 lines.
    template <class Plain>
    void markRuns(Plain&& plain) {
        for (Stream& stream : streams_) {
            LineSpan* runStart = nullptr;
            for (LineSpan& span : stream.lines) {
                span.plainRun = 0;
                if (!plain(lineOf(stream, span))) {
                    runStart = nullptr;
                } else if (runStart != nullptr && runStart->plainRun < 0xFFFF) {
                    ++runStart->plainRun;
                } else {
                    runStart = &span;
                    span.plainRun = 1;
                }
            }
        }
    }
    // As forEachLine, except that each marked run goes to run in one call:
    // its number of lines, the other texts found in them in their order, and
    // the bytes they take in the block, line ends included.
    template <class Visit, class Run>
    void forEachLineOrRun(Visit&& visit, Run&& run) const {
        for (const Stream& stream : streams_) {
            const LineSpan* spans = stream.lines.data();
            for (std::size_t k = 0, count = stream.lines.size(); k < count;) {
                const LineSpan& span = spans[k];
                if (span.plainRun == 0) {
                    visit(lineOf(stream, span));
                    ++k;
                    continue;
                }
                const LineSpan& last = spans[k + span.plainRun - 1];
                std::size_t end = k + span.plainRun < count ? spans[k + span.plainRun].begin : stream.end;
                auto bytes = static_cast<std::int64_t>(end - span.begin);
                run(std::size_t{span.plainRun},
                    std::span<const std::uint32_t>(stream.found.data() + span.firstFound,
                                                   last.firstFound + last.foundCount - span.firstFound),
                    bytes);
                k += span.plainRun;
            }
        }
    }

    // What one line (without CR or NUL bytes) contains. Valid until the next
    // call.
    Found match(std::string_view line);

private:
    static constexpr std::uint32_t none = 0xFFFFFFFFu;
    static constexpr std::uint32_t hitFlag = 0x80000000u;
    static constexpr int streams = 4;

    // A text that a state ends (its own texts, then those of its suffixes)
    // and that needs more than a bit in the mask: a check of its letter case,
    // or a place in the list.
    struct Ending {
        std::uint32_t text;
        std::uint32_t length;
        const char* exactBytes;  // the text as written; null when case does not count
    };
    struct LineSpan {
        std::uint32_t begin;
        std::uint32_t length;
        std::uint32_t mask;
        std::uint32_t firstFound;
        std::uint32_t foundCount;
        bool holdsNul;
        char first;              // the line's first byte, taken while the walker has it at hand
        std::uint16_t plainRun;  // the lines of the marked run that starts here, or 0
    };
    // A step of a walk whose next state was flagged: where, and the state.
    struct Flagged {
        std::uint32_t at;
        std::uint32_t row;
    };
    // One walk of the automaton over a part of a block. Flagged steps are
    // written down during the walk and dealt with after it, line by line, so
    // that the walk itself does not branch on them.
    struct Stream {
        const unsigned char* bytes = nullptr;
        std::size_t begin = 0;
        std::size_t position = 0;
        std::size_t end = 0;
        std::uint32_t row = 0;
        std::uint64_t lineNumber = 0;  // of the line being settled, from 1
        std::vector<LineSpan> lines;
        std::vector<std::uint32_t> found;
        std::vector<std::uint64_t> seenOnLine;  // per text: the number of the line it was last found on
        // Room for a step per byte, left unwritten until used, so that only
        // the part the flagged steps take is ever touched.
        std::unique_ptr<Flagged[]> flagged;
        std::size_t flaggedRoom = 0;
        std::size_t flaggedCount = 0;
    };

    Line lineOf(const Stream& stream, const LineSpan& span) const {
        return Line{std::string_view(block_.data() + span.begin, span.length), span.holdsNul,
                    {span.mask, {stream.found.data() + span.firstFound, span.foundCount}}, span.first};
    }
    void start(Stream& stream, std::string_view bytes, std::size_t begin, std::size_t end);
    void walkSideBySide(std::size_t steps);
    void walk(Stream& stream, std::size_t steps);
    void settle(Stream& stream);
    void endLine(Stream& stream, std::size_t lineBegin, std::size_t lineEnd, std::uint32_t mask,
                 std::uint32_t firstFound, bool holdsNul) const;
    void report(Stream& stream, std::size_t at, std::uint32_t state, std::uint32_t& mask);

    // The automaton, shared by the matchers made from one another.
    struct Tables {
        std::vector<Text> texts_;
        std::uint32_t maskedTexts_ = 0;
        std::uint32_t emptyMask_ = 0;
        std::vector<std::uint32_t> emptyTexts_;  // the other empty texts
        std::uint8_t byteClass_[256] = {};
        std::uint32_t classes_ = 0;
        std::uint64_t classReciprocal_ = 0;  // a row offset times this, shifted by 32, is the state
        std::uint32_t startRow_ = 0;         // the state after a CR, before its LF
        // Row offset of the next state for state row + byte class; hitFlag set
        // when the byte is a CR or a NUL or the next state ends a text.
        std::vector<std::uint32_t> next_;
        std::vector<std::uint32_t> endingMask_;   // per state: masked texts it ends that need no check
        std::vector<std::uint32_t> firstEnding_;  // per state, and one past the last state
        std::vector<Ending> endings_;
    };
    explicit LineMatcher(std::shared_ptr<const Tables> tables);
    static void build(Tables& tables);

    std::shared_ptr<const Tables> shared_;
    const Tables& tables_;
    std::array<Stream, streams> streams_;
    std::string_view block_;
    Stream single_;
    std::size_t longest_ = 0;
};

}  // namespace korvex
