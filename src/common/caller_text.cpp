#include "common/caller_text.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace korvex {
namespace {

constexpr unsigned char c1Lead = 0xC2;

// What each byte is to the shown form: kept, replaced, or replaced when a
// UTF-8 C1 control's second byte (0x80 to 0x9F) follows it. Looked up once a
// byte, since names and download lines pass through here on every call.
enum class ByteRule : unsigned char { kept, replaced, c1Lead };

constexpr std::array<ByteRule, 256> byteRules = [] {
    std::array<ByteRule, 256> rules{};
    for (int byte = 0; byte < 32; ++byte) rules[byte] = ByteRule::replaced;
    rules[127] = ByteRule::replaced;
    rules['@'] = ByteRule::replaced;
    rules[c1Lead] = ByteRule::c1Lead;
    return rules;
}();

bool isC1Follower(unsigned char byte) { return byte >= 0x80 && byte <= 0x9F; }

bool replaced(std::string_view text, std::size_t at) {
    switch (byteRules[static_cast<unsigned char>(text[at])]) {
        case ByteRule::kept: return false;
        case ByteRule::replaced: return true;
        case ByteRule::c1Lead: return at + 1 < text.size() && isC1Follower(static_cast<unsigned char>(text[at + 1]));
    }
    return false;
}

constexpr std::uint64_t eachByte = 0x0101010101010101ull;
constexpr std::uint64_t highBits = 0x8080808080808080ull;

// The high bit of each of eight bytes below limit (at most 0x80), and maybe
// of some bytes after the first such byte: exact as to whether there is one.
constexpr std::uint64_t bytesBelow(std::uint64_t word, std::uint64_t limit) {
    return (word - limit * eachByte) & ~word & highBits;
}

// Whether a rule other than kept may apply to one of eight bytes: a control
// byte, DEL, "@" or a C1 lead; tested without a branch, then the word is
// looked at byte by byte.
constexpr bool mayNeedRule(std::uint64_t word) {
    return (bytesBelow(word, 0x20) | bytesBelow(word ^ (0x7F * eachByte), 1) | bytesBelow(word ^ ('@' * eachByte), 1) |
            bytesBelow(word ^ (c1Lead * eachByte), 1)) != 0;
}

// The first byte from a place on that a rule other than kept applies to, or
// the text's size: most texts hold none, and this test, eight bytes at a
// time, is all they cost.
std::size_t firstToTest(std::string_view text, std::size_t from) {
    std::uint64_t word;
    for (; from + 8 <= text.size(); from += 8) {
        std::memcpy(&word, text.data() + from, 8);
        if (mayNeedRule(word)) break;
    }
    if (from + 8 > text.size() && from < text.size()) {
        // The rest as one word: the last eight bytes, or the few bytes left
        // with letters after them.
        word = 'a' * eachByte;
        if (text.size() >= 8) {
            std::memcpy(&word, text.data() + text.size() - 8, 8);
        } else {
            std::memcpy(&word, text.data() + from, text.size() - from);
        }
        if (!mayNeedRule(word)) return text.size();
    }
    while (from < text.size() && byteRules[static_cast<unsigned char>(text[from])] == ByteRule::kept) ++from;
    return from;
}

}  // namespace

void makeCallerText(std::string& text, std::size_t from) {
    for (std::size_t at = firstToTest(text, from); at < text.size(); at = firstToTest(text, at + 1)) {
        if (replaced(text, at)) text[at] = callerTextStandIn;
    }
}

bool isShownForm(std::string_view text) {
    for (std::size_t at = firstToTest(text, 0); at < text.size(); at = firstToTest(text, at + 1)) {
        if (replaced(text, at)) return false;
    }
    return true;
}

std::string callerText(std::string_view text) {
    std::string shown(text);
    makeCallerText(shown);
    return shown;
}

}  // namespace korvex
