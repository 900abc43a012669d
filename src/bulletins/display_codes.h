#pragma once
// The host's display codes in bulletin head and tail texts ("@CLS@",
// "@MORE@", ...): the BBS acts on them when it shows a bulletin, so a caller
// never sees them.
#include <string>
#include <string_view>

namespace korvex {

// The text without the display codes that bulletins carry.
std::string withoutDisplayCodes(std::string_view text);

}  // namespace korvex
