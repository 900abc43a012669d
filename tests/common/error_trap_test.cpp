/*
 * Exercises the error trap through steps that fail a chosen number of times. A first failure is
 * retried unless it comes within a second of one already retried; otherwise it is logged, shown on
 * the console and the step given up, and a logged failure ends the run once enough have been
 * counted. The fixture joins fake services in one run context, so a test reads the outcome from
 * the call count, the error count and the log. Later tests cover the label line, dated messages,
 * stages and the naming of files as they are opened.
 */
#include "common/error_trap.h"

#include <gtest/gtest.h>

#include <functional>

#include "common/labelled_file.h"
#include "common/run_context.h"
#include "support/fakes.h"

namespace korvex {
namespace {

using test::crlfLines;

// A run context on a temporary work folder, with the fake clock at
// 12-21-1993 07:05:09 and the trap armed.
struct TrapBoard : ::testing::Test {
    test::TempTree tree;
    test::FakeClock clock;
    test::FakeConsole console;
    test::FakeKeyboard keyboard;
    std::unique_ptr<FileSystem> files = makeHostFileSystem(tree.root().string());
    // Members are built in the order they are declared, so this must stay below the services it is
    // given; files is dereferenced here and has to be set by then.
    RunContext context{Services{clock, console, keyboard, *files}, ""};

    TrapBoard() {
        context.state.workDir = tree.root().string() + "\\";
        context.trap.arm();
    }

    std::string log() const { return tree.read("KORVEX.LOG"); }

    // A step that fails the given number of times, then succeeds.
    auto failing(int times, int& calls, int situationNumber = situation::fileNotFound) {
        // calls is held by reference so the test sees the attempts. It is raised before the
        // comparison: with times 1, the first attempt fails at 1 and the retry passes at 2.
        return [&calls, times, situationNumber] {
            if (++calls <= times) fail(situationNumber);
        };
    }
};

TEST_F(TrapBoard, FirstFailureIsRetriedAndNeverLogged) {
    int calls = 0;
    EXPECT_TRUE(context.trap.step(4, failing(1, calls)));
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(context.trap.errorCount(), 1);
    EXPECT_FALSE(tree.exists("KORVEX.LOG"));
    EXPECT_TRUE(console.lines.empty());
}

TEST_F(TrapBoard, RepeatedFailureIsLoggedOnceAndTheStepSkipped) {
    context.trap.currentFile1 = "CALLERS.LOG";
    context.trap.currentFile2 = "USERS.DAT";
    int calls = 0;
    bool completed = true;
    EXPECT_NO_THROW(completed = context.trap.step(15, failing(5, calls, situation::badRecordNumber)));
    EXPECT_FALSE(completed);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(context.trap.errorCount(), 2);
    EXPECT_EQ(log(), crlfLines({"12-21-1993 07:05:09 Situation 63 encountered in process 15",
                                "CALLERS.LOG   USERS.DAT"}));
    ASSERT_EQ(console.lines.size(), 2u);
    // The console gets the time without the date, and a bell at the end; the log has the date and
    // no bell.
    EXPECT_EQ(console.lines[0].text, "07:05:09 Situation 63 encountered in process 15\x07");
    EXPECT_EQ(console.lines[0].colour, colour::red);
    EXPECT_EQ(console.lines[1].text, "CALLERS.LOG   USERS.DAT");
    EXPECT_EQ(console.lines[1].colour, colour::red);
}

// The clock stands still, so the third failure falls in the same instant as the logged one. It is
// retried all the same: a logged failure does not bar the next retry, a retried one does.
TEST_F(TrapBoard, FailureAfterALoggedOneIsRetriedAgain) {
    int first = 0, second = 0;
    context.trap.step(1, failing(2, first));
    EXPECT_TRUE(context.trap.step(1, failing(1, second)));
    EXPECT_EQ(second, 2);
    EXPECT_EQ(context.trap.errorCount(), 3);
    EXPECT_EQ(log(), crlfLines({"12-21-1993 07:05:09 Situation 53 encountered in process 1", "              "}));
}

TEST_F(TrapBoard, SecondStepFailingTwiceEndsTheRunAfterItsTwoLogLines) {
    context.trap.currentFile1 = "KORVEX.CFG";
    int first = 0, second = 0;
    EXPECT_FALSE(context.trap.step(1, failing(2, first, situation::inputPastEnd)));
    EXPECT_EQ(context.trap.errorCount(), 2);
    // The first step used two failures and was merely skipped. These two bring the count to 4, and
    // the trap throws only after both log lines and both console lines are out.
    EXPECT_THROW(context.trap.step(3, failing(2, second, situation::typeMismatch)), RunEnded);
    EXPECT_EQ(context.trap.errorCount(), 4);
    EXPECT_EQ(log(), crlfLines({"12-21-1993 07:05:09 Situation 62 encountered in process 1", "KORVEX.CFG    ",
                                "12-21-1993 07:05:09 Situation 13 encountered in process 3", "KORVEX.CFG    "}));
    EXPECT_EQ(console.lines.size(), 4u);
}

// The first step fails at 9.0 s and is retried; the second fails at 9.4 s, too soon after it, and
// is logged at once. The reading for the log line, at 9.8 s, still shows :09.
TEST_F(TrapBoard, FailureWithinASecondOfARetriedOneIsLoggedWithoutRetry) {
    clock.step = 0.4;  // each reading of the clock is 0.4 s later
    int first = 0, second = 0;
    EXPECT_TRUE(context.trap.step(6, failing(1, first)));
    EXPECT_FALSE(context.trap.step(6, failing(1, second, situation::diskFull)));
    EXPECT_EQ(second, 1);
    EXPECT_EQ(context.trap.errorCount(), 2);
    EXPECT_EQ(log(), crlfLines({"12-21-1993 07:05:09 Situation 61 encountered in process 6", "              "}));
}

TEST_F(TrapBoard, FailureASecondOrMoreLaterIsRetried) {
    clock.step = 1.0;
    int first = 0, second = 0;
    EXPECT_TRUE(context.trap.step(6, failing(1, first)));
    EXPECT_TRUE(context.trap.step(6, failing(1, second)));
    EXPECT_EQ(second, 2);
    EXPECT_EQ(context.trap.errorCount(), 2);
    EXPECT_FALSE(tree.exists("KORVEX.LOG"));
}

TEST_F(TrapBoard, StepIsRetriedAtMostOnceWhateverTimePassed) {
    // Thirty seconds pass between the attempts, yet the second failure is logged: the one-second
    // rule applies between steps, not to a retry.
    clock.step = 30.0;
    int calls = 0;
    EXPECT_FALSE(context.trap.step(7, failing(10, calls)));
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(context.trap.errorCount(), 2);
    EXPECT_TRUE(tree.exists("KORVEX.LOG"));
}

TEST_F(TrapBoard, LimitIsTestedOnlyOnALoggedFailure) {
    clock.step = 2.0;
    // Five failures that each succeed on their retry: counted, never logged.
    for (int k = 0; k < 5; ++k) {
        int calls = 0;
        EXPECT_TRUE(context.trap.step(8, failing(1, calls)));
    }
    EXPECT_EQ(context.trap.errorCount(), 5);
    int calls = 0;
    // The count is 5 before this step and 7 when its retry fails. Only that last failure is
    // logged, so only there is the limit looked at.
    EXPECT_THROW(context.trap.step(8, failing(2, calls)), RunEnded);
    // Clock readings at :09 to :17, then :19 (retried) and :21 (logged); the
    // clock then shows :23.
    EXPECT_EQ(log(), crlfLines({"12-21-1993 07:05:23 Situation 53 encountered in process 8", "              "}));
}

TEST_F(TrapBoard, ArmingResetsTheCountAndTheLastErrorTime) {
    int first = 0, second = 0;
    context.trap.step(2, failing(2, first));
    context.trap.arm();
    EXPECT_EQ(context.trap.errorCount(), 0);
    EXPECT_TRUE(context.trap.step(2, failing(1, second)));
    EXPECT_EQ(second, 2);
}

TEST_F(TrapBoard, UnwritableLogEndsTheRun) {
    // The folder changes after the context is built, so the log has to take it when it writes. A
    // count of 2 would otherwise let the run go on; here the failed log write ends it.
    context.state.workDir = tree.root().string() + "\\MISSING\\";
    int calls = 0;
    EXPECT_THROW(context.trap.step(9, failing(2, calls)), RunEnded);
    EXPECT_FALSE(console.lines.empty());
    EXPECT_EQ(console.lines[0].text, "07:05:09 Situation 53 encountered in process 9\x07");
}

TEST(LabelLine, PadsTheFirstLabelToTheNextMultipleOf14) {
    struct Case {
        std::string file1, file2, line;
    };
    // The blanks added are 14 less the remainder of the length by 14: 10 characters get 4, 13 get
    // 1, 15 get 13. A label of exactly 14, like an empty one, gets a full 14, so two labels never
    // touch.
    const Case cases[] = {
        {"KORVEX.CFG", "", "KORVEX.CFG    "},
        {"", "", std::string(14, ' ')},
        {"", "USERS.DAT", std::string(14, ' ') + "USERS.DAT"},
        {"MWORK\\TMP", "X", "MWORK\\TMP     X"},
        {"ABCDEFGHIJKLMN", "B", "ABCDEFGHIJKLMN" + std::string(14, ' ') + "B"},
        {"ABCDEFGHIJKLM", "B", "ABCDEFGHIJKLM B"},
        {"ABCDEFGHIJKLMNO", "", "ABCDEFGHIJKLMNO" + std::string(13, ' ')},
    };
    test::FakeClock clock;
    test::FakeConsole console;
    test::TempTree tree;
    auto files = makeHostFileSystem(tree.root().string());
    std::string workDir;
    ActivityLog log(*files, clock, workDir);
    ErrorTrap trap(clock, console, log);
    for (const auto& c : cases) {
        trap.currentFile1 = c.file1;
        trap.currentFile2 = c.file2;
        EXPECT_EQ(trap.labelLine(), c.line) << c.file1;
    }
}

TEST_F(TrapBoard, ActivityLogAppendsDatedMessageLines) {
    tree.write("KORVEX.LOG", "old line\r\n");
    context.log.message(" No CALLERS.LOG found! Program terminated!");
    // 3601 seconds move 07:05:09 to 08:05:10; the date is a separate text and is set by hand. The
    // messages bring their own leading blank, as the log puts none after the time.
    clock.seconds += 3601;
    clock.today = "12-22-1993";
    context.log.message(" Second");
    EXPECT_EQ(log(), crlfLines({"old line", "12-21-1993 07:05:09 No CALLERS.LOG found! Program terminated!",
                                "12-22-1993 08:05:10 Second"}));
}

}  // namespace
}  // namespace korvex

namespace korvex {
namespace {

TEST_F(TrapBoard, AFailureThatEscapesAStageCountsAsAFailedRetryAndEndsTheStage) {
    int calls = 0;
    int after = 0;
    // The failing call is not a step, so nothing retries it: it runs once, counts as two failures
    // and is logged under the number of the stage.
    EXPECT_FALSE(context.trap.stage(7, [&] {
        failing(5, calls)();
        ++after;
    }));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(after, 0);
    EXPECT_EQ(context.trap.errorCount(), 2);
    EXPECT_EQ(log(), crlfLines({"12-21-1993 07:05:09 Situation 53 encountered in process 7", std::string(14, ' ')}));
    // Steps inside a stage keep their own retry.
    calls = 0;
    EXPECT_TRUE(context.trap.stage(7, [&] { EXPECT_TRUE(context.trap.step(13, failing(1, calls))); }));
    EXPECT_EQ(calls, 2);
}

// A file is named as it is opened, before the opening for most, and only
// once it is open for the few named after; a failure to open leaves the
// files before named.
TEST_F(TrapBoard, TheLineAfterAFailedOpeningNamesTheFilesOpenedLast) {
    struct Case {
        const char* title;
        std::function<void(RunContext&)> open;
        const char* labels;
    };
    // Each case starts with KORVEX.CFG and USERS.DAT as labels. The first replaces the second
    // label before opening, the next leaves it as it was, and the last sets the first label and
    // clears the second.
    const Case cases[] = {
        {"named before",
         [](RunContext& c) { LabelledFile(c, FileLabel::second, "MISSING.DAT").openRead("MISSING.DAT"); },
         "KORVEX.CFG    MISSING.DAT"},
        {"named once open",
         [](RunContext& c) {
             LabelledFile(c, FileLabel::second, "MISSING.DAT").namedAfter([&] {
                 return c.files.openRead("MISSING.DAT");
             });
         },
         "KORVEX.CFG    USERS.DAT"},
        {"alone",
         [](RunContext& c) {
             LabelledFile(c, FileLabel::first, "KORVEX.JNL").openingAlone([&] { c.files.openRead("MISSING.DAT"); });
         },
         "KORVEX.JNL    "},
    };
    tree.write("KORVEX.CFG", "cfg\r\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // The check below reads the first label line in the log, so the log must start empty.
        // Arming again keeps each case at a count of 2; running on to 4 would end the run.
        std::filesystem::remove(tree.path("KORVEX.LOG"));
        context.trap.arm();
        // Opened and closed again: their names stay.
        LabelledFile(context, FileLabel::first, "KORVEX.CFG").openRead("KORVEX.CFG").reset();
        LabelledFile(context, FileLabel::second, "USERS.DAT").keptOpen();
        context.trap.step(1, [&] { c.open(context); });
        // The label line follows the situation line.
        std::string logged = log();
        std::size_t start = logged.find("\r\n") + 2;
        EXPECT_EQ(logged.substr(start, logged.find("\r\n", start) - start), c.labels);
    }
}

}  // namespace
}  // namespace korvex
