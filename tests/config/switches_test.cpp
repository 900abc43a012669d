/*
 * Turns program arguments into one upper-case command tail and reads the run options from it.
 * Switches are searched for in the whole text rather than argument by argument, so they may be run
 * together or follow other characters. The numbers after /H and /T have their own rules for
 * length, blanks and bad input, which the two tables at the end set out.
 */
#include "config/switches.h"

#include <gtest/gtest.h>

namespace korvex {
namespace {

TEST(CommandTail, JoinsArgumentsWithSingleBlanksInUpperCase) {
    EXPECT_EQ(commandTail({"/t5/st/u"}), "/T5/ST/U");
    EXPECT_EQ(commandTail({"  /l", "/h07", "mail"}), "/L /H07 MAIL");
    // An empty argument leaves no blank in front of the next one.
    EXPECT_EQ(commandTail({"", "/d"}), "/D");
    EXPECT_EQ(commandTail({}), "");
    // Only a to z change: code page 437 letters stay as they are.
    EXPECT_EQ(commandTail({"/r\x84\x94"}), "/R\x84\x94");
}

TEST(Switches, RunTogetherLowerCaseSwitchesAreRecognised) {
    RunOptions options = readSwitches(commandTail({"/t5/st/u"}));
    EXPECT_TRUE(options.trimRequested);
    EXPECT_EQ(options.trimLimit, 5000);
    EXPECT_TRUE(options.saveTrimmed);
    EXPECT_TRUE(options.uploadSwitch);
    EXPECT_FALSE(options.checkUploads);  // set later, in process 2
    EXPECT_FALSE(options.listLocalLogons);
    EXPECT_FALSE(options.forceFresh);
    EXPECT_EQ(options.mailRunHour, -1);
}

TEST(Switches, EachFlagIsFoundAnywhereInTheTail) {
    struct Case {
        // A pointer to member lets one loop check a different flag for each tail.
        const char* tail;
        bool RunOptions::*option;
    };
    const Case cases[] = {
        {"/L", &RunOptions::listLocalLogons},  {"X/DY", &RunOptions::forceDownloadRecording},
        {"/R", &RunOptions::useUserFileNames}, {"/M", &RunOptions::markSysopUploads},
        {"/U", &RunOptions::uploadSwitch},     {"/F", &RunOptions::forceFresh},
        {"/ST", &RunOptions::saveTrimmed},     {"/A", &RunOptions::ignoreExclusions},
        {"/Z", &RunOptions::mapDriveD},        {"/T", &RunOptions::trimRequested},
    };
    for (const auto& c : cases) {
        RunOptions options = readSwitches(c.tail);
        EXPECT_TRUE(options.*c.option) << c.tail;
        // The same letters without a slash must switch nothing on.
        RunOptions none = readSwitches("L D R M U F ST A Z T H");
        EXPECT_FALSE(none.*c.option) << c.tail;
    }
    // "/ST" holds no "/T", and "/T" alone asks for no saving.
    EXPECT_FALSE(readSwitches("/ST").trimRequested);
    EXPECT_FALSE(readSwitches("/T5").saveTrimmed);
}

TEST(Switches, MailRunHourTakesTheTwoCharactersAfterH) {
    struct Case {
        const char* tail;
        int hour;
    };
    // No /H gives -1, while /H without a digit gives 0, which is a valid hour. Only two characters
    // are read: "123" gives 12, " 7" gives 7 and "1/" gives 1. With two /H switches the first one
    // counts.
    const Case cases[] = {
        {"", -1},           {"/L", -1},      {"/H7", 7},     {"/H07", 7},   {"/H123", 12},
        {"/H", 0},          {"/L /H", 0},    {"/H 7", 7},    {"/H23/L", 23}, {"/HX", 0},
        {"/H5 /H9", 5},     {"/H1/T5", 1},
    };
    for (const auto& c : cases) EXPECT_EQ(readSwitches(c.tail).mailRunHour, c.hour) << '"' << c.tail << '"';
}

TEST(Switches, TrimNumberIsReadLikeVal) {
    struct Case {
        const char* tail;
        std::int64_t limit;
    };
    // The number is multiplied by 1000 and its fraction cut off, not rounded: 0.9996 becomes 999.6
    // and then 999. Blanks before it are skipped, reading stops at the first character that does
    // not fit, and no number gives 0. Exponents work, so 1E2 gives 100000, but 1E30 is held at 10
    // to the power of 18.
    const Case cases[] = {
        {"/T5", 5000},        {"/T   12 /ST", 12000}, {"/T2.5", 2500},   {"/T0", 0},
        {"/T", 0},            {"/TX5", 0},            {"/T5X", 5000},    {"/T1E2", 100000},
        {"/T7/T9", 7000},     {"/T-3", -3000},        {"/T.5", 500},     {"/T0.9996", 999},
        {"/T1.0004", 1000},   {"/T1E30", 1000000000000000000},
    };
    for (const auto& c : cases) {
        RunOptions options = readSwitches(c.tail);
        EXPECT_TRUE(options.trimRequested) << c.tail;
        EXPECT_EQ(options.trimLimit, c.limit) << c.tail;
    }
    EXPECT_FALSE(readSwitches("/L").trimRequested);
}

}  // namespace
}  // namespace korvex
