#include "common/caller_text.h"

#include <array>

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

}  // namespace

void makeCallerText(std::string& text, std::size_t from) {
    for (std::size_t at = from; at < text.size(); ++at) {
        if (replaced(text, at)) text[at] = callerTextStandIn;
    }
}

bool isShownForm(std::string_view text) {
    for (std::size_t at = 0; at < text.size(); ++at) {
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
