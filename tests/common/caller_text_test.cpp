#include <gtest/gtest.h>

#include <random>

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

// The shown form taken byte by byte, as the rule says it, against the one
// that tests eight bytes at a time, on texts of every length with the bytes
// that matter at every place, also from a place within the text.
TEST(CallerText, WordAtATimeAsByteByByte) {
    auto byteByByte = [](std::string text, std::size_t from) {
        for (std::size_t at = from; at < text.size(); ++at) {
            auto byte = static_cast<unsigned char>(text[at]);
            bool c1 = byte == 0xC2 && at + 1 < text.size() && static_cast<unsigned char>(text[at + 1]) >= 0x80 &&
                      static_cast<unsigned char>(text[at + 1]) <= 0x9F;
            if (byte < 32 || byte == 127 || byte == '@' || c1) text[at] = '?';
        }
        return text;
    };
    const std::string bytes = "\0\x1f\x20\x3f\x40\x41\x7e\x7f\x80\x9f\xa0\xc1\xc2\xc3\xff"s;
    std::mt19937 random(22);
    for (int round = 0; round < 20000; ++round) {
        std::string text(random() % 40, 'a');
        for (char& c : text) c = random() % 4 == 0 ? bytes[random() % bytes.size()] : static_cast<char>(random());
        std::size_t from = text.empty() ? 0 : random() % (text.size() + 1);
        std::string shown = text;
        makeCallerText(shown, from);
        ASSERT_EQ(shown, byteByByte(text, from));
        ASSERT_EQ(isShownForm(text), byteByByte(text, 0) == text);
    }
}

}  // namespace
}  // namespace korvex::test
