#include "common/caller_text.h"


namespace korvex {
namespace {

constexpr unsigned char c1Lead = 0xC2;

bool isControl(unsigned char byte) { return byte < 32 || byte == 127; }
bool isC1Follower(unsigned char byte) { return byte >= 0x80 && byte <= 0x9F; }

bool replaced(std::string_view text, std::size_t at) {
    auto byte = static_cast<unsigned char>(text[at]);
    if (isControl(byte) || byte == '@') return true;
    return byte == c1Lead && at + 1 < text.size() && isC1Follower(static_cast<unsigned char>(text[at + 1]));
}

}  // namespace

void makeCallerText(std::string& text) {
    for (std::size_t at = 0; at < text.size(); ++at) {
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
