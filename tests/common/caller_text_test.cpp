#include <gtest/gtest.h>

#include "common/caller_text.h"

namespace korvex::test {
namespace {

using namespace std::string_literals;

// Control bytes, "@" and the lead byte of a UTF-8 C1 control become "?",
// byte for byte; CP437 letters, box characters and the stand-in itself stay,
// so the shown form of a shown text is the same text.
TEST(CallerText, ReplacesWhatATerminalOrTheBbsWouldActOn) {
    const std::pair<std::string, std::string> cases[] = {
        {"Ann Lee", "Ann Lee"},
        {"\x1b" "c", "?c"},
        {"\x1b[2J", "?[2J"},
        {"\x1b]52;c;cm0gLXJmIH4=\a", "?]52;c;cm0gLXJmIH4=?"},
        {"@CLS@x@X0F", "?CLS?x?X0F"},
        {"Town\r\nReset\0\x7f"s, "Town??Reset??"},
        {"\xc2\x9b" "2J \xc2\xa0 \xc2", "?\x9b" "2J \xc2\xa0 \xc2"},
        {"M\x81ller \xc9\xcd\xbb \xfb ?", "M\x81ller \xc9\xcd\xbb \xfb ?"},
    };
    for (const auto& [typed, shown] : cases) {
        EXPECT_EQ(callerText(typed), shown) << typed;
        EXPECT_EQ(callerText(shown), shown) << shown;
        EXPECT_EQ(isShownForm(typed), typed == shown) << typed;
        EXPECT_TRUE(isShownForm(shown)) << shown;
    }
}

}  // namespace
}  // namespace korvex::test
