#pragma once
// Finds in one pass over a line which of a set of texts it contains. Some
// texts are looked for in the upper-cased line, the others as written; an
// empty text is contained in every non-empty line. Built once per run: one
// Aho-Corasick automaton over upper-cased bytes, whose hits on texts that are
// looked for as written are confirmed against the line's own bytes.
#include <cstdint>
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

    // The numbers (indexes into the texts given) of the texts the line
    // contains, each once, in no particular order. Valid until the next call.
    const std::vector<std::uint32_t>& match(std::string_view line);

private:
    struct Output {
        std::uint32_t text;
        std::uint32_t next;  // next output of the same state, or none
    };
    static constexpr std::uint32_t none = 0xFFFFFFFFu;
    static constexpr std::uint32_t hitFlag = 0x80000000u;

    void build();
    void report(std::string_view line, std::size_t end, std::uint32_t state);

    std::vector<Text> texts_;
    std::vector<std::uint32_t> emptyTexts_;
    std::uint8_t byteClass_[256] = {};
    std::uint32_t classes_ = 1;
    // Row offset of the next state for state row + byte class; hitFlag set
    // when the next state ends at least one text.
    std::vector<std::uint32_t> next_;
    std::vector<std::uint32_t> firstOutput_;  // per state: own texts, then those of shorter suffixes
    std::vector<Output> outputs_;
    std::vector<std::uint64_t> seenOnLine_;  // per text: the line it was last found on
    std::uint64_t lineNumber_ = 0;
    std::vector<std::uint32_t> found_;
};

}  // namespace korvex
