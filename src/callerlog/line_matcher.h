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
    explicit LineMatcher(const std::vector<Text>& texts);

    // A line of the last block: its bytes (CR and the LF after it left out)
    // and the numbers of the texts it contains.
    struct Line {
        std::string_view bytes;
        bool holdsNul;  // its bytes still hold NUL bytes, and no numbers were worked out
        std::span<const std::uint32_t> found;
    };

    // Splits bytes into lines and matches them. Unless it is the end of the
    // input, the bytes end with a line end (a CR, with its LF if one follows).
    void matchBlock(std::string_view bytes, bool endOfInput);
    std::size_t lineCount() const { return firstLineOf_[streams]; }
    Line line(std::size_t index) const;

    // The numbers of the texts that one line (without CR or NUL bytes)
    // contains, each once. Valid until the next call.
    std::span<const std::uint32_t> match(std::string_view line);

private:
    static constexpr std::uint32_t none = 0xFFFFFFFFu;
    static constexpr std::uint32_t hitFlag = 0x80000000u;
    static constexpr int streams = 4;

    struct Output {
        std::uint32_t text;
        std::uint32_t next;  // next output of the same state, or none
    };
    struct LineSpan {
        std::uint32_t begin;
        std::uint32_t length;
        std::uint32_t firstFound;
        std::uint32_t foundCount;
        bool holdsNul;
    };
    // A step of a walk whose next state was flagged: where, and the state.
    struct Flagged {
        std::uint32_t at;
        std::uint32_t row;
    };
    // One walk of the automaton over a part of a block. Flagged steps are
    // written down during the walk and dealt with after it, so that the walk
    // itself does not branch on them.
    struct Stream {
        const unsigned char* bytes = nullptr;
        std::size_t position = 0;
        std::size_t end = 0;
        std::size_t lineBegin = 0;
        std::size_t lineFirstFound = 0;
        std::uint32_t row = 0;
        bool holdsNul = false;
        std::uint64_t lineNumber = 0;
        std::vector<LineSpan> lines;
        std::vector<std::uint32_t> found;
        std::vector<std::uint64_t> seenOnLine;  // per text
        std::vector<Flagged> flagged;
        std::size_t flaggedCount = 0;
    };

    void build();
    void start(Stream& stream, std::string_view bytes, std::size_t begin, std::size_t end);
    void walkSideBySide(std::size_t steps);
    void walk(Stream& stream, std::size_t steps);
    void settle(Stream& stream);
    void special(Stream& stream, std::size_t at, std::uint32_t row);
    void endLine(Stream& stream, std::size_t end);
    void report(Stream& stream, std::size_t at, std::uint32_t state);

    std::vector<Text> texts_;
    std::vector<std::uint32_t> emptyTexts_;
    std::uint8_t byteClass_[256] = {};
    std::uint32_t classes_ = 0;
    std::uint32_t startRow_ = 0;  // the state after a CR, before its LF
    // Row offset of the next state for state row + byte class; hitFlag set
    // when the byte is a CR or a NUL or the next state ends a text.
    std::vector<std::uint32_t> next_;
    std::vector<std::uint32_t> firstOutput_;  // per state: own texts, then those of shorter suffixes
    std::vector<Output> outputs_;
    std::array<Stream, streams> streams_;
    std::array<std::size_t, streams + 1> firstLineOf_{};  // block line number of each stream's first line
    std::string_view block_;
    Stream single_;
};

}  // namespace korvex
