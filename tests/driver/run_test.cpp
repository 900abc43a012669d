/*
 * Runs the whole program in-process on a temporary tree and checks how a run starts and stops: the
 * banner, the fatal stops for a missing configuration or caller log, the drive map, and the end
 * after repeated failures. The fixture writes a configuration that the tests then replace, cut
 * short or remove before they call start. Each outcome is read from the console lines, from
 * KORVEX.LOG or from a snapshot of the tree, with log times fixed at 12-21-1993 07:05:09. A fatal
 * stop also returns 0 here, so the exit code alone does not tell it from a full run.
 */
#include "driver/run.h"

#include <gtest/gtest.h>

#include <map>

#include "support/fakes.h"

namespace korvex {
namespace {

using test::crlfLines;


std::vector<std::string> configLines(const std::string& home) {
    return {"Night Owl BBS", home, "", "LASTCALL", "TALLY", "NEWCALL", "TOP15", "HOURLY", "NONE", "NONE", "NONE"};
}

// A work folder and a BBS home that holds DISPLAY\ but no caller log yet.
struct RunBoard : ::testing::Test {
    test::TempTree tree;
    test::InProcessRun run;

    RunBoard() {
        // The home is a host path without a drive letter, so these tests need no drive map.
        tree.writeLines("work/KORVEX.CFG", configLines(tree.path("bbs").string()));
        tree.write("bbs/DISPLAY/README.TXT", "bulletins\r\n");
    }
    int start(const std::vector<std::string>& arguments = {}) { return run.run(tree.path("work"), arguments); }
    const test::ConsoleLine& lastLine() const { return run.console.lines.back(); }
    // Needs at least two console lines, because the index counts back from the end. A fatal stop
    // prints its message and then the path detail, so this is the message.
    const test::ConsoleLine& lineBeforeLast() const { return run.console.lines.end()[-2]; }
    // The line after the stop for the missing caller log of the home folder.
    std::string callerLogPath() const {
        // The DOS tail is joined with backslashes even to a host path. The missing part named is
        // MWORK, not the log, because the fixture creates only DISPLAY under the home.
        std::string home = tree.path("bbs").string();
        return home + "\\MWORK\\CALLERS.LOG is " + home + "/MWORK/CALLERS.LOG; there is no " + home + "/MWORK";
    }
};

TEST_F(RunBoard, BannerComesFirst) {
    tree.write("bbs/MWORK/CALLERS.LOG", "");
    auto before = tree.snapshot();
    EXPECT_EQ(start(), 0);
    EXPECT_EQ(run.console.banners, (std::vector<std::string>{"Brovik's-Utility V3.06"}));
    // An empty caller log gives nothing to write and nothing to fail: only
    // the run's summary line.
    before["work/KORVEX.LOG"] = crlfLines({"12-21-1993 07:05:09 Run done: 0 call(s) counted, 0 download(s), 0 upload(s) "
                                           "checked, 0 failed, 0 left unchecked, 0 byte(s) trimmed, 0 second(s)"});
    EXPECT_EQ(tree.snapshot(), before);
}

TEST_F(RunBoard, MissingConfigurationIsFatalStopOne) {
    std::filesystem::remove(tree.path("work/KORVEX.CFG"));
    // Taken after the removal, so the equality below also proves that this stop leaves no
    // KORVEX.LOG behind.
    auto before = tree.snapshot();
    EXPECT_EQ(start({"/T5", "/F"}), 0);
    ASSERT_EQ(run.console.lines.size(), 2u);
    EXPECT_EQ(lineBeforeLast().text, "Unable to find KORVEX.CFG!");
    EXPECT_EQ(lineBeforeLast().colour, colour::red);
    std::string work = tree.path("work").string();
    EXPECT_EQ(lastLine().text, "KORVEX.CFG is " + work + "/KORVEX.CFG (from " + work + "); there is no " + work +
                                   "/KORVEX.CFG");
    EXPECT_EQ(tree.snapshot(), before);
}

TEST_F(RunBoard, MissingCallerLogIsFatalStopTwoEvenWithABadTrimOption) {
    for (const char* trim : {"", "/T0", "/t"}) {
        // Stops append to the log, so the lines of the round before would break the exact
        // comparison below. In the first round there is nothing to remove, which is no error.
        std::filesystem::remove(tree.path("work/KORVEX.LOG"));
        auto before = tree.snapshot();
        run.console.lines.clear();
        EXPECT_EQ(start({trim}), 0) << trim;
        // The console text ends with the bell character \x07; the log line for the same stop does
        // not have it.
        EXPECT_EQ(lineBeforeLast().text, "Can NOT find the CALLERS.LOG! Program terminated!\x07") << trim;
        EXPECT_EQ(lineBeforeLast().colour, colour::red);
        EXPECT_EQ(lastLine().text, callerLogPath());
        EXPECT_EQ(lastLine().colour, colour::red);
        before["work/KORVEX.LOG"] = crlfLines({"12-21-1993 07:05:09 No CALLERS.LOG found! Program terminated!",
                                               "12-21-1993 07:05:09 " + callerLogPath()});
        EXPECT_EQ(tree.snapshot(), before) << trim;
    }
}

TEST_F(RunBoard, LogLinesOfAStopAreAppended) {
    tree.write("work/KORVEX.LOG", "12-20-1993 23:00:00 earlier\r\n");
    EXPECT_EQ(start(), 0);
    EXPECT_EQ(test::loggedLines(tree, "work/KORVEX.LOG"), crlfLines({"12-20-1993 23:00:00 earlier",
                                                       "12-21-1993 07:05:09 No CALLERS.LOG found! Program terminated!",
                                                       "12-21-1993 07:05:09 " + callerLogPath()}));
}

TEST_F(RunBoard, DosHomeFolderGoesThroughTheDriveMap) {
    tree.writeLines("work/KORVEX.CFG", configLines("C:\\TRIBBS"));
    // The folders are lower case on disk but upper case in the configuration, so the lookup must
    // ignore case as DOS does.
    tree.write("drive-c/tribbs/mwork/callers.log", "");
    run.drives = {{'C', tree.path("drive-c").string()}};
    EXPECT_EQ(start(), 0);
    EXPECT_EQ(test::loggedLines(tree, "work/KORVEX.LOG"), "");
}

// The drive map stays empty here, so the path cannot be resolved at all, and the detail line names
// the drive instead of a missing folder.
TEST_F(RunBoard, HomeFolderOnAnUnmappedDriveIsAMissingCallerLog) {
    tree.writeLines("work/KORVEX.CFG", configLines("C:\\TRIBBS"));
    EXPECT_EQ(start(), 0);
    EXPECT_EQ(lineBeforeLast().text, "Can NOT find the CALLERS.LOG! Program terminated!\x07");
    const std::string where = "C:\\TRIBBS\\MWORK\\CALLERS.LOG is on drive C:, which the drive map does not name";
    EXPECT_EQ(lastLine().text, where);
    EXPECT_EQ(test::loggedLines(tree, "work/KORVEX.LOG"),
              crlfLines({"12-21-1993 07:05:09 No CALLERS.LOG found! Program terminated!", "12-21-1993 07:05:09 " + where}));
}

TEST_F(RunBoard, ErrorLimitEndsTheRunWithExitCodeZero) {
    auto lines = configLines(tree.path("bbs").string());
    lines.resize(9);
    tree.writeLines("work/KORVEX.CFG", lines);
    tree.write("bbs/MWORK/CALLERS.LOG", "");
    EXPECT_EQ(start(), 0);
    EXPECT_EQ(test::loggedLines(tree, "work/KORVEX.LOG"),
              crlfLines({"12-21-1993 07:05:09 Situation 62 encountered in process 1", "KORVEX.CFG    ",
                         "12-21-1993 07:05:09 Situation 62 encountered in process 1", "KORVEX.CFG    "}));
    // Two lines per failure and nothing after them: indexes 2 and 3 belong to the second failure,
    // at which the run ended.
    ASSERT_EQ(run.console.lines.size(), 4u);
    EXPECT_EQ(run.console.lines[2].text, "07:05:09 Situation 62 encountered in process 1\x07");
    EXPECT_EQ(run.console.lines[3].text, "KORVEX.CFG    ");
}

TEST(SetExitCode, KeepsTheLowByte) {
    test::FakeClock clock;
    test::FakeConsole console;
    test::FakeKeyboard keyboard;
    test::TempTree tree;
    auto files = makeHostFileSystem(tree.root().string());
    RunContext context{Services{clock, console, keyboard, *files}, ""};
    setExitCode(context, 1);
    EXPECT_EQ(context.state.exitCode, 1);
    // 0x103 is 259, or 256 + 3, so the low byte leaves 3.
    setExitCode(context, 0x103);
    EXPECT_EQ(context.state.exitCode, 3);
}

}  // namespace
}  // namespace korvex
