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
#include <utility>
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
    // holds, each at its first line, which then also gives the other texts
    // found in the whole run; a run lies within one part of the block and
    // holds at most 65,535 lines.
    template <class Plain>
    void markRuns(Plain&& plain) {
        for (Stream& stream : streams_) {
            LineSpan* runStart = nullptr;
            for (LineSpan& span : stream.lines) {
                bool inRun = plain(lineOf(stream, span));
                span.plainRun = 0;
                if (!inRun) {
                    runStart = nullptr;
                } else if (runStart == nullptr || runStart->plainRun == 0xFFFF) {
                    runStart = &span;
                    span.plainRun = 1;
                } else {
                    ++runStart->plainRun;
                    // A line's texts follow those of the lines before it.
                    if (span.foundCount == 0) continue;
                    if (runStart->foundCount == 0) runStart->firstFound = span.firstFound;
                    runStart->foundCount = span.firstFound + span.foundCount - runStart->firstFound;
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
                std::size_t end = k + span.plainRun < count ? spans[k + span.plainRun].begin : stream.end;
                auto bytes = static_cast<std::int64_t>(end - span.begin);
                run(std::size_t{span.plainRun},
                    std::span<const std::uint32_t>(stream.found.data() + span.firstFound, span.foundCount), bytes);
                k += span.plainRun;
            }
        }
    }

    // What one line (without CR or NUL bytes) contains. Valid until the next
    // call.
    Found match(std::string_view line);

private:
    static constexpr std::uint32_t none = 0xFFFFFFFFu;
    static constexpr std::uint32_t mostRows = 0x80000000u;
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
    // A step of a walk whose next state was flagged: where (from the
    // beginning of the walked part) and the state, in one word, so that the
    // walk writes it with one store.
    struct Flagged {
        std::uint64_t word;
        static Flagged of(std::uint32_t at, std::int64_t row) {
            return {std::uint64_t{at} << 32 | static_cast<std::uint32_t>(row)};
        }
        std::uint32_t at() const { return static_cast<std::uint32_t>(word >> 32); }
        std::int32_t row() const { return static_cast<std::int32_t>(static_cast<std::uint32_t>(word)); }
    };
    // An allocator whose vectors leave the elements they grow by unwritten,
    // for lines that are written in place after the room for them is made.
    template <class T>
    struct LeftUnwritten : std::allocator<T> {
        template <class U>
        struct rebind {
            using other = LeftUnwritten<U>;
        };
        LeftUnwritten() = default;
        template <class U>
        LeftUnwritten(const LeftUnwritten<U>&) {}
        template <class U>
        void construct(U* at) {
            ::new (static_cast<void*>(at)) U;
        }
        template <class U, class... Arguments>
        void construct(U* at, Arguments&&... arguments) {
            ::new (static_cast<void*>(at)) U(std::forward<Arguments>(arguments)...);
        }
    };
    // A flagged step whose state ends texts that need more than a bit of
    // the mask (a check of their letter case, or a place in the list), or a
    // NUL, or, with the step's number at none, the end of a line that gets
    // the listed empty texts: which, and on which line of the walked part,
    // in one word.
    struct Check {
        std::uint64_t word;
        static Check of(std::uint64_t step, std::uint32_t line) { return {step << 32 | line}; }
        std::uint32_t step() const { return static_cast<std::uint32_t>(word >> 32); }
        std::uint32_t line() const { return static_cast<std::uint32_t>(word); }
    };
    // One walk of the automaton over a part of a block. Flagged steps are
    // written down during the walk and dealt with after it, line by line, so
    // that the walk itself does not branch on them.
    struct Stream {
        const unsigned char* bytes = nullptr;
        std::size_t begin = 0;
        std::size_t position = 0;
        std::size_t end = 0;
        std::int32_t row = 0;
        std::uint64_t lineNumber = 0;  // of the line being settled, from 1
        std::vector<LineSpan, LeftUnwritten<LineSpan>> lines;
        std::vector<std::uint32_t> found;
        std::vector<std::uint64_t> seenOnLine;  // per text: the number of the line it was last found on
        // Room for a step per byte, left unwritten until used, so that only
        // the part the flagged steps take is ever touched.
        std::unique_ptr<Flagged[]> flagged;
        std::size_t flaggedRoom = 0;
        std::size_t flaggedCount = 0;
        // Room for a check per flagged step and one more, as the flagged steps.
        std::unique_ptr<Check[]> checks;
    };

    // At a row + a byte class (counted from its start): the next state's
    // row.
    template <class Row>
    struct Transitions {
        std::vector<Row> next;
        // Per byte: the column of its class, counted from the first quiet
        // row, so that the next row is column[byte][row].
        std::array<const Row*, 256> column{};
    };

    Line lineOf(const Stream& stream, const LineSpan& span) const {
        return Line{std::string_view(block_.data() + span.begin, span.length), span.holdsNul,
                    {span.mask, {stream.found.data() + span.firstFound, span.foundCount}}, span.first};
    }
    void start(Stream& stream, std::string_view bytes, std::size_t begin, std::size_t end);
    template <class Row>
    void walkSideBySide(const Transitions<Row>& transitions, std::size_t steps);
    template <class Row>
    void walk(const Transitions<Row>& transitions, Stream& stream, std::size_t steps);
    void walk(Stream& stream, std::size_t steps);
    void settle(Stream& stream);
    template <bool withEmptyTexts>
    void settle(Stream& stream);
    void settleChecks(Stream& stream, const Check* first, const Check* last);
    std::uint32_t stateOf(std::int32_t row) const { return tables_.stateOf(row); }
    std::uint32_t report(Stream& stream, std::size_t at, std::uint32_t state, std::uint64_t lineNumber);

    // The automaton, shared by the matchers made from one another.
    struct Tables {
        Tables() = default;
        Tables(const Tables&) = delete;  // the columns point into the rows
        std::vector<Text> texts_;
        std::uint32_t maskedTexts_ = 0;
        std::uint32_t emptyMask_ = 0;
        std::vector<std::uint32_t> emptyTexts_;  // the other empty texts
        std::uint8_t byteClass_[256] = {};
        std::uint32_t classes_ = 0;
        std::uint64_t classReciprocal_ = 0;  // a row's offset times this, shifted by 32, is the state
        // A state's row holds its transitions, one per byte class. The rows
        // of the states reported when entered come first, those of the others
        // from quietRow_ on. A row is told as its offset from quietRow_, so
        // that the flagged ones are the rows below 0.
        std::uint32_t quietRow_ = 0;
        std::int32_t startRow_ = 0;  // the state after a CR, before its LF
        std::int32_t nulRow_ = 0;    // the state after a NUL
        // In 16 bits where every row fits them (the table then takes half
        // the cache), else in 32.
        Transitions<std::int16_t> narrow_;
        Transitions<std::int32_t> wide_;
        std::vector<std::uint32_t> endingMask_;   // per state: masked texts it ends that need no check
        std::vector<std::uint32_t> firstEnding_;  // per state, and one past the last state
        std::vector<std::uint8_t> checked_;       // per state: 1 when it ends texts of endings_ or follows a NUL
        // The state of a row counted from quietRow_.
        std::uint32_t stateOf(std::int32_t row) const { return stateOf(row, quietRow_, classReciprocal_); }
        static std::uint32_t stateOf(std::int32_t row, std::int64_t quietRow, std::uint64_t reciprocal) {
            return static_cast<std::uint32_t>((static_cast<std::uint64_t>(row + quietRow) * reciprocal) >> 32);
        }
        std::vector<Ending> endings_;
    };
    explicit LineMatcher(std::shared_ptr<const Tables> tables);
    static void build(Tables& tables);
    static void numberStates(Tables& tables, const std::vector<std::uint32_t>& go,
                             const std::vector<std::vector<std::uint32_t>>& ending, std::uint32_t crClass,
                             std::uint32_t nulClass);

    std::shared_ptr<const Tables> shared_;
    const Tables& tables_;
    std::array<Stream, streams> streams_;
    std::string_view block_;
    Stream single_;
    std::size_t longest_ = 0;
};

}  // namespace korvex
