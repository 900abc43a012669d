/*
 * Runs each fatal stop in a fresh context and checks that it throws RunEnded after one red console
 * line, and that it writes a dated log line only for the missing caller log and the missing file
 * area file.
 */
#include "common/fatal_stop.h"

#include <gtest/gtest.h>

#include "support/fakes.h"

namespace korvex {
namespace {

TEST(FatalStop, EachStopShowsItsTextAndWritesItsLogLine) {
    struct Case {
        FatalStop stop;
        std::string console;
        std::string log;
    };
    const Case cases[] = {
        {FatalStop::configurationMissing, "Unable to find KORVEX.CFG!", ""},
        {FatalStop::callerLogMissing, "Can NOT find the CALLERS.LOG! Program terminated!\x07",
         "12-21-1993 07:05:09 No CALLERS.LOG found! Program terminated!\r\n"},
        {FatalStop::badTrimOption, "Please check your Trim option on the command line! Terminating!", ""},
        {FatalStop::fileAreaFileMissing, "Can NOT find FAREA.DAT! Program terminated!\x07",
         "12-21-1993 07:05:09 No FAREA.DAT found! Program terminated!\r\n"},
    };
    for (const auto& c : cases) {
        // A new tree and console for each case keep an earlier stop's log line and console line
        // out of the checks.
        test::TempTree tree;
        test::FakeClock clock;
        test::FakeConsole console;
        test::FakeKeyboard keyboard;
        auto files = makeHostFileSystem(tree.root().string());
        RunContext context{Services{clock, console, keyboard, *files}, ""};
        context.state.workDir = tree.root().string() + "\\";
        EXPECT_THROW(fatalStop(context, c.stop), RunEnded);
        ASSERT_EQ(console.lines.size(), 1u);
        EXPECT_EQ(console.lines[0].text, c.console);
        EXPECT_EQ(console.lines[0].colour, colour::red);
        EXPECT_EQ(tree.read("KORVEX.LOG"), c.log);
        // An empty expected text means that the log file must not even be created, which comparing
        // the contents alone would not show.
        EXPECT_EQ(tree.exists("KORVEX.LOG"), !c.log.empty());
    }
}

}  // namespace
}  // namespace korvex
