#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "callerlog/line_matcher.h"
#include "common/bytes.h"

namespace korvex::test {
namespace {

// What testing every text in turn gives: texts in the upper-cased line or in
// the line as written; an empty text is in every non-empty line.
std::vector<std::uint32_t> oneByOne(const std::vector<LineMatcher::Text>& texts, const std::string& line) {
    std::vector<std::uint32_t> found;
    std::string upperLine = upper(line);
    for (std::uint32_t k = 0; k < texts.size(); ++k) {
        const auto& t = texts[k];
        bool in = t.text.empty() ? !line.empty() : contains(t.ignoreCase ? upperLine : line, t.text);
        if (in) found.push_back(k);
    }
    return found;
}

std::vector<std::uint32_t> sorted(std::vector<std::uint32_t> numbers) {
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

TEST(LineMatcher, FindsWhatTestingEveryTextInTurnFinds) {
    std::mt19937 random(1993);
    // A small alphabet with both letter cases, a byte above 0x7F and stars,
    // so that texts overlap, repeat and nest often.
    const std::string alphabet = "aAbB*\xFB z";
    auto text = [&](std::size_t longest) {
        std::string t(random() % (longest + 1), ' ');
        for (char& c : t) c = alphabet[random() % alphabet.size()];
        return t;
    };
    for (int round = 0; round < 300; ++round) {
        std::vector<LineMatcher::Text> texts;
        auto count = 1 + random() % 150;
        for (std::size_t k = 0; k < count; ++k) {
            bool ignoreCase = random() % 2 == 0;
            std::string t = text(6);
            texts.push_back({ignoreCase && random() % 4 != 0 ? upper(t) : t, ignoreCase});
        }
        if (round % 3 == 0) texts.push_back(texts[random() % texts.size()]);  // the same text twice
        LineMatcher matcher(texts);
        for (int line = 0; line < 20; ++line) {
            std::string l = text(60);
            ASSERT_EQ(sorted(matcher.match(l)), oneByOne(texts, l)) << "round " << round << " line \"" << l << "\"";
        }
    }
}

TEST(LineMatcher, CaseOfTheTexts) {
    LineMatcher matcher({{"LOGGED ON AT", true}, {"Logged", false}, {"logged", false}, {"Logged on", true}, {"", false}});
    EXPECT_EQ(sorted(matcher.match("Mary logged ON at 10")), (std::vector<std::uint32_t>{0, 2, 4}));
    EXPECT_EQ(sorted(matcher.match("")), (std::vector<std::uint32_t>{}));
}

}  // namespace
}  // namespace korvex::test
