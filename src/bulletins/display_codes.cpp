#include "bulletins/display_codes.h"

namespace korvex {
namespace {

// Screen clearing and the "more" prompt, as the default head and tail texts
// use them.
constexpr std::string_view displayCodes[] = {"@CLS@", "@MOREON@", "@MOREOFF@", "@MORE@"};

std::size_t codeLengthAt(std::string_view text, std::size_t at) {
    for (std::string_view code : displayCodes) {
        if (text.substr(at, code.size()) == code) return code.size();
    }
    return 0;
}

}  // namespace

std::string withoutDisplayCodes(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        std::size_t length = text[at] == '@' ? codeLengthAt(text, at) : 0;
        if (length > 0) {
            at += length;
        } else {
            shown.push_back(text[at++]);
        }
    }
    return shown;
}

}  // namespace korvex
