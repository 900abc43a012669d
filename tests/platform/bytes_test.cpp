/*
 * Checks the byte and text helpers: upper-casing, searching, comparing, padding, trimming, and
 * turning numbers into text and back. The search and the comparison are each run on 20,000 random
 * inputs against a plain standard-library equivalent, and the other helpers on fixed examples.
 * Where a helper has to refuse its input, situationOf returns the code of the failure it raised.
 */
#include "platform/bytes.h"

#include <gtest/gtest.h>

#include <random>

#include "support/fakes.h"

#include "platform/failure.h"

namespace korvex {
namespace {

using test::situationOf;

TEST(Bytes, UpperCasingChangesOnlyAToZ) {
    // The bytes just outside the letter range and those above 0x7F must come out unchanged.
    EXPECT_EQ(upper("Logged on at 12:00 {az}`@[\x81\x84\xA4]"), "LOGGED ON AT 12:00 {AZ}`@[\x81\x84\xA4]");
}

// The search in the line as it stands against a search in its upper-cased
// copy, on random lines of bytes that are near one another when upper-cased
// and random texts (some with small letters, which no line holds).
TEST(Bytes, FindUpperCasedAgreesWithFindInTheUpperCasedCopy) {
    // The set holds a zero byte, so its length is taken from the array, less the terminator. 0xE1
    // and 0xC1 are 'a' and 'A' with the top bit set, which a careless case fold would mix up with
    // them.
    const char byteSet[] = "aAtT @`{\xE1\xC1\x00\x81";
    const std::string bytes(byteSet, sizeof byteSet - 1);
    // The fixed seed gives the same rounds in each run, so a failure can be repeated.
    std::mt19937 random(1993);
    auto pick = [&](std::size_t most) {
        std::string text(std::uniform_int_distribution<std::size_t>(0, most)(random), ' ');
        for (char& c : text) c = bytes[std::uniform_int_distribution<std::size_t>(0, bytes.size() - 1)(random)];
        return text;
    };
    for (int round = 0; round < 20000; ++round) {
        std::string line = pick(round % 8 == 0 ? 40 : 12);
        std::string text = pick(3);
        if (round % 4 != 0) text = upper(text);
        // The start may be up to two past the end of the line, where the search must still agree
        // with find.
        std::size_t from = std::uniform_int_distribution<std::size_t>(0, line.size() + 2)(random);
        ASSERT_EQ(findUpperCased(line, text, from), std::string_view(upper(line)).find(text, from))
            << "line '" << line << "' text '" << text << "' from " << from;
    }
    // The " At" at 3 is followed by "w", so the first match is at 20; from 21 on the next one is
    // at 30.
    EXPECT_EQ(findUpperCased("Kat Atwood Logged ON at 10:00, aT 9600", " AT "), 20u);
    EXPECT_EQ(findUpperCased("Kat Atwood Logged ON at 10:00, aT 9600", " AT ", 21), 30u);
}

// Texts of every length up to 20 that differ in one byte at any place, or
// in length, or not at all.
TEST(Bytes, SameBytesAsEquality) {
    std::mt19937 random(22);
    for (int round = 0; round < 20000; ++round) {
        std::string a(random() % 21, ' ');
        for (char& c : a) c = static_cast<char>(random() % 4);
        std::string b = a;
        // The byte is changed with a value from 1 to 255, never 0, so it really differs.
        if (random() % 3 == 0 && !b.empty()) b[random() % b.size()] ^= static_cast<char>(1 + random() % 255);
        // The extra byte repeats the last one, so only the length gives the difference away.
        if (random() % 7 == 0) b.push_back(a.empty() ? '\0' : a.back());
        ASSERT_EQ(sameBytes(a, b), a == b) << a.size() << " " << b.size();
    }
}

TEST(Bytes, FixedWidthFieldsAndTrimming) {
    // fixedWidth cuts as well as pads; padRight never cuts.
    EXPECT_EQ(fixedWidth("Mary Quill", 5), "Mary ");
    EXPECT_EQ(fixedWidth("Tom", 6), "Tom   ");
    EXPECT_EQ(fixedWidth("", 2), "  ");
    EXPECT_EQ(padRight("Tom", 2), "Tom");
    EXPECT_EQ(padRight("Tom", 5), "Tom  ");
    // Only blanks are trimmed: the tab stays and shields the blank before it.
    EXPECT_EQ(trim("  a b \t "), "a b \t");
    EXPECT_EQ(trimLeft("  a "), "a ");
    EXPECT_EQ(trimRight("  a  "), "  a");
    EXPECT_EQ(repeat('\xC4', 3), "\xC4\xC4\xC4");
}

TEST(Bytes, StatisticsNumbersHaveASignPlaceAndATrailingBlank) {
    // Zero and positive numbers have a blank in the place of the minus sign.
    EXPECT_EQ(statNumber(0), " 0 ");
    EXPECT_EQ(statNumber(32767), " 32767 ");
    EXPECT_EQ(statNumber(40000), " 40000 ");
    EXPECT_EQ(statNumber(-5), "-5 ");
    EXPECT_EQ(digits(-12), "-12");
    EXPECT_EQ(parseStatNumber(" 40000 "), 40000);
    EXPECT_EQ(parseStatNumber("-5 "), -5);
    EXPECT_EQ(parseStatNumber(" 7\t"), 7);
    EXPECT_EQ(situationOf([] { parseStatNumber("12x"); }), situation::typeMismatch);
    EXPECT_EQ(situationOf([] { parseStatNumber("  "); }), situation::typeMismatch);
    EXPECT_EQ(situationOf([] { parseStatNumber("-"); }), situation::typeMismatch);
    // A readable number that is too large is an overflow, not a type mismatch.
    EXPECT_EQ(situationOf([] { parseStatNumber("1E30"); }), situation::overflow);
}

TEST(Bytes, ValReadsTheLeadingNumber) {
    const std::pair<const char*, double> cases[] = {
        {"5", 5},     {"  12 /ST", 12}, {"2.5", 2.5}, {"-3", -3}, {"+4", 4},  {".5", 0.5}, {"", 0},
        {"X5", 0},    {"5X", 5},        {"1E3", 1000}, {"1D2", 100}, {"7E", 7}, {"1.2.3", 1.2}, {"-", 0},
    };
    // Reading stops at the first character that does not fit, so "1.2.3" gives 1.2. D marks an
    // exponent as E does, and an E without digits is ignored.
    for (const auto& [text, value] : cases) EXPECT_DOUBLE_EQ(basicVal(text), value) << text;
    EXPECT_EQ(fieldCount("3"), 3);
    EXPECT_EQ(fieldCount("\xFB"), 0);
    EXPECT_EQ(fieldCount(""), 0);
}

TEST(Bytes, MidIsOneBased) {
    EXPECT_EQ(mid("Downloaded", 1, 4), "Down");
    EXPECT_EQ(mid("Downloaded", 5), "loaded");
    // A start past the end gives an empty text, but a start of 0 or a negative length is a
    // failure.
    EXPECT_EQ(mid("abc", 7, 2), "");
    EXPECT_EQ(situationOf([] { mid("abc", 0, 1); }), situation::illegalFunctionCall);
    EXPECT_EQ(situationOf([] { mid("abc", 1, -2); }), situation::illegalFunctionCall);
}

}  // namespace
}  // namespace korvex
