/*
 * Checks how settings are read from KORVEX_ variables and how byte counts are parsed and printed.
 * readSettings takes its values from a lookup function, so the tests hand it a map and do not
 * touch the environment of the process. A value it cannot use leaves the default in place and adds
 * a line to problems, which the tests compare word for word.
 */
#include "config/settings.h"

#include <gtest/gtest.h>

#include <map>

namespace korvex {
namespace {

Settings settingsOf(const std::map<std::string, std::string>& environment) {
    // nullopt means that the variable is not set, which stays distinct from one set to an empty
    // string.
    return readSettings([&](std::string_view name) -> std::optional<std::string> {
        auto found = environment.find(std::string(name));
        if (found == environment.end()) return std::nullopt;
        return found->second;
    });
}

TEST(Settings, WithoutTheEnvironmentTheDefaultsHold) {
    Settings settings = settingsOf({});
    EXPECT_FALSE(settings.distinctExitCodes);
    EXPECT_EQ(settings.programs.seconds, 600);
    // 2147483648 is one more than a 32-bit signed int can hold, hence the LL.
    EXPECT_EQ(settings.programs.uploadMaxBytes, 2LL << 30);
    EXPECT_FALSE(settings.programs.uploadMaxBytesGiven);
    EXPECT_EQ(settings.programs.uploadMaxFiles, 10000);
    EXPECT_EQ(settings.programs.scanDatabase, "");
    EXPECT_TRUE(settings.problems.empty());
}

TEST(Settings, EachValueIsReadAndABadOneLeavesTheDefaultWithAProblem) {
    // Blanks around a number are accepted, as " 20 " shows, and 1G is 1073741824 bytes.
    Settings set = settingsOf({{"KORVEX_EXIT_CODES", "distinct"},
                               {"KORVEX_PROGRAM_SECONDS", "5"},
                               {"KORVEX_UPLOAD_MAX_BYTES", "1G"},
                               {"KORVEX_UPLOAD_MAX_FILES", " 20 "},
                               {"KORVEX_SCAN_DATABASE", "/srv/sigs"}});
    EXPECT_TRUE(set.distinctExitCodes);
    EXPECT_EQ(set.programs.seconds, 5);
    EXPECT_EQ(set.programs.uploadMaxBytes, 1LL << 30);
    EXPECT_TRUE(set.programs.uploadMaxBytesGiven);
    EXPECT_EQ(set.programs.uploadMaxFiles, 20);
    EXPECT_EQ(set.programs.scanDatabase, "/srv/sigs");
    EXPECT_TRUE(set.problems.empty());

    // An exit code setting other than "distinct" just leaves the flag off, without a problem line,
    // so four bad values give three problems.
    Settings bad = settingsOf({{"KORVEX_EXIT_CODES", "yes"},
                               {"KORVEX_PROGRAM_SECONDS", "0"},
                               {"KORVEX_UPLOAD_MAX_BYTES", "lots"},
                               {"KORVEX_UPLOAD_MAX_FILES", "-3"}});
    EXPECT_FALSE(bad.distinctExitCodes);
    EXPECT_EQ(bad.programs.seconds, 600);
    EXPECT_EQ(bad.programs.uploadMaxBytes, 2LL << 30);
    // A rejected value does not count as given, although the variable was set.
    EXPECT_FALSE(bad.programs.uploadMaxBytesGiven);
    EXPECT_EQ(bad.problems, (std::vector<std::string>{
                                "KORVEX_PROGRAM_SECONDS=\"0\" is not a number above 0; 600 is used",
                                "KORVEX_UPLOAD_MAX_BYTES=\"lots\" is not a number above 0; 2147483648 is used",
                                "KORVEX_UPLOAD_MAX_FILES=\"-3\" is not a number above 0; 10000 is used"}));
}

TEST(Settings, ByteCountsTakeAUnitLetter) {
    // Units are powers of 1024 in either case, so 512k is 524288. The last number fits 64 bits by
    // itself but overflows once multiplied by 2^40, and gives nullopt instead of a wrapped value.
    const std::pair<const char*, std::optional<std::int64_t>> cases[] = {
        {"2147483648", 2147483648LL}, {"150M", 150LL << 20}, {"512k", 512LL << 10}, {"1T", 1LL << 40},
        {"", std::nullopt},           {"G", std::nullopt},   {"1.5G", std::nullopt}, {"99999999999999999T", std::nullopt},
    };
    for (const auto& [text, bytes] : cases) EXPECT_EQ(parseByteCount(text), bytes) << text;
    EXPECT_EQ(byteCountText(2LL << 30), "2 GiB");
    EXPECT_EQ(byteCountText(100LL << 20), "100 MiB");
    // 1000 is not a whole number of any larger unit, so it is printed in bytes.
    EXPECT_EQ(byteCountText(1000), "1000 bytes");
}

}  // namespace
}  // namespace korvex
