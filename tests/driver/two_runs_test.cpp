// Two nightly runs over a growing caller log, through the whole utility:
// the saved statistics of the first run are what the second one starts from.
#include <gtest/gtest.h>

#include "support/fakes.h"

namespace korvex {
namespace {

using test::crlfLines;

// Kept as one-byte strings so that they can stand as a whole field and be joined with + in the
// expected lines.
const std::string check(1, static_cast<char>(0xFB));
const std::string dbl(1, static_cast<char>(0xCD));

std::string repeated(const std::string& text, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += text;
    return out;
}

// Each test gets a new fixture and so a new tree. Within a test the runs share that tree, and the
// files in it are what links one run to the next.
class TwoRuns : public ::testing::Test {
protected:
    void SetUp() override {
        // The configuration is written here because it has to name the board's folder inside the
        // temporary tree.
        tree.writeLines("work/KORVEX.CFG", {"Test BBS", tree.path("bbs").string(), "no", "LAST", "TALLY", "NEW",
                                            "TOP", "HOURS", "Ch = Paged SysOp ; chat", "NONE", "none",
                                            "Read bulletin"});
        tree.writeLines("bbs/NWORK/DOORS.MNU", {"1,2,3,4"});
        tree.write("bbs/DISPLAY/README.TXT", "bulletins");
        tree.writeLines("bbs/MWORK/CALLERS.LOG", firstEvening);
        // An incremental run reads the file areas; this board has none.
        tree.write("bbs/MWORK/FAREA.DAT", "");
    }

    // Every call builds a new InProcessRun, so nothing held in memory reaches the next run. The
    // transcript replaces that of the run before.
    int run(const std::vector<std::string>& switches = {}) {
        test::InProcessRun korvex;
        int code = korvex.run(tree.path("work"), switches);
        console = korvex.console.transcript();
        return code;
    }

    // Reads the log at the time of the call, so the result follows the log as it grows.
    std::string logLength() const { return std::to_string(tree.read("bbs/MWORK/CALLERS.LOG").size()); }

    // Bob's "Entered message" gives the "1" of his record, and "Paged SysOp", the text after "Ch
    // =" in the configuration, gives the check next to it. Ann's bulletin line matches the last
    // configuration line: it goes to the tally and leaves her record blank.
    const std::vector<std::string> firstEvening = {
        "****************************************",
        "Ann Lee Logged on at 12-20-93 14:05 Node 1 at 2400 baud",
        "    Read bulletin 3",
        "Logged off at 12-20-93 14:30",
        "****************************************",
        "Bob Ray Logged on at 12-20-93 15:10 Node 1 at 9600 baud",
        "    Paged SysOp",
        "    Entered message",
        "Logged off at 12-20-93 15:20",
    };
    const std::vector<std::string> secondEvening = {
        "****************************************",
        "Cy Dee Logged on at 12-21-93 09:00 Node 1 at 14400 baud",
        "    Selected Message Menu",
        "Logged off at 12-21-93 09:10",
    };

    test::TempTree tree;
    std::string console;
};

TEST_F(TwoRuns, TheSecondRunStartsWhereTheFirstStoppedAndCountsNothingTwice) {
    ASSERT_EQ(run(), 0);
    std::string firstLength = logLength();
    // The first line is the log length, the point where the next scan starts. Then come eleven
    // lines a caller, the latest caller first.
    EXPECT_EQ(tree.read("work/KORVEX.WRK"),
              crlfLines({" " + firstLength + " ",
                         "Bob Ray ", "12-20-93 15:10", "9600", "15:20", "", "", "", "1", check, "", "",
                         "Ann Lee ", "12-20-93 14:05", "2400", "14:30", "", "", "", "", "", "", ""}));
    // One count for each hour of logging on: 14:05 goes to entry 14 and 15:10 to entry 15. The
    // total of calls, 2, stands before them.
    std::vector<std::string> hours(24, " 0 ");
    hours[14] = " 1 ";
    hours[15] = " 1 ";
    std::vector<std::string> tim = {" 2 "};
    tim.insert(tim.end(), hours.begin(), hours.end());
    EXPECT_EQ(tree.read("work/KORVEX.TIM"), crlfLines(tim));
    EXPECT_EQ(tree.read("work/KORVEX.DOR"), crlfLines({"12-20", " 1 ", " 1 "}));
    // A fresh start shows no logon lines on the console.
    EXPECT_EQ(console.find("Logged on at"), std::string::npos);

    // The last-callers bulletin, plain form: the labels of the two NONE lines
    // are the one worked out before them.
    std::string heading = " CALLER                Date/Time On   Off  Baud  Up  Dn  Msg Ch Ch Ch Nu";
    // The text between the blanks is 25 characters, so the title fills the 75 columns between the
    // bars.
    std::string title = std::string(25, ' ') + "Test BBS Last 15 Callers " + std::string(25, ' ');
    std::string bar = "\xBA";
    EXPECT_EQ(tree.read("bbs/DISPLAY/LAST.BBS"),
              crlfLines({"@CLS@@MOREOFF@",
                         "\xC9" + repeated(dbl, 75) + "\xBB",
                         bar + title + bar,
                         "\xCC" + repeated(dbl, 75) + "\xB9",
                         bar + heading + "   " + bar,
                         "\xCC" + repeated(dbl, 75) + "\xB9",
                         bar + " Bob Ray              12-20-93 15:10-15:20 9600           1   " + check +
                             "            " + bar,
                         bar + " Ann Lee              12-20-93 14:05-14:30 2400                            " + bar,
                         "\xC8" + repeated(dbl, 58) + "Ascii" + dbl + "by" + dbl + "QZ" + repeated(dbl, 6) + "\xBC",
                         "@MOREON@@MORE@"}));

    // Taken before the second run, to compare the whole file afterwards.
    std::string dor = tree.read("work/KORVEX.DOR");
    std::string log = tree.read("bbs/MWORK/CALLERS.LOG") + crlfLines(secondEvening);
    // The old bytes stay in front, so the saved length still marks where the new lines begin.
    tree.write("bbs/MWORK/CALLERS.LOG", log);
    ASSERT_EQ(run(), 0);

    // Cy Dee comes fresh from the log with a trailing blank; the two read back from the work file
    // have lost theirs.
    EXPECT_EQ(tree.read("work/KORVEX.WRK"),
              crlfLines({" " + logLength() + " ",
                         "Cy Dee ", "12-21-93 09:00", "14400", "09:10", "", "", "", check, "", "", "",
                         "Bob Ray", "12-20-93 15:10", "9600", "15:20", "", "", "", "1", check, "", "",
                         "Ann Lee", "12-20-93 14:05", "2400", "14:30", "", "", "", "", "", "", ""}));
    // Entries 14 and 15 stay at 1 and the total goes from 2 to 3. A scan from the top of the log
    // would have counted the first two calls again.
    hours[9] = " 1 ";
    tim = {" 3 "};
    tim.insert(tim.end(), hours.begin(), hours.end());
    EXPECT_EQ(tree.read("work/KORVEX.TIM"), crlfLines(tim));
    // No tally item in the new lines: the tally and its file stay as they were.
    EXPECT_EQ(tree.read("work/KORVEX.DOR"), dor);
    EXPECT_EQ(console, "Cy Dee                Logged on at 12-21-93 09:00 14400\nLogged off at 09:10\n");
}

TEST_F(TwoRuns, ARunWithoutNewLinesRewritesTheWorkFileWithTheSameCallers) {
    ASSERT_EQ(run(), 0);
    std::string wrk = tree.read("work/KORVEX.WRK");
    // A marker that shows whether the bulletin is written again though no call is new.
    tree.write("bbs/DISPLAY/LAST.BBS", "old");
    ASSERT_EQ(run(), 0);
    // The names come back without their trailing blank.
    std::string expected = wrk;
    for (const char* name : {"Bob Ray", "Ann Lee"}) {
        auto at = expected.find(std::string(name) + " \r\n");
        // Without this stop, npos plus the 7 letters of the name would wrap round to 6 and the
        // erase would hit the wrong byte.
        ASSERT_NE(at, std::string::npos);
        expected.erase(at + std::string(name).size(), 1);
    }
    EXPECT_EQ(tree.read("work/KORVEX.WRK"), expected);
    EXPECT_NE(tree.read("bbs/DISPLAY/LAST.BBS"), "old");
    EXPECT_EQ(console, "");
}

TEST_F(TwoRuns, CtrlCDuringTheScanSavesNothing) {
    ASSERT_EQ(run(), 0);
    std::string wrk = tree.read("work/KORVEX.WRK");
    tree.write("bbs/MWORK/CALLERS.LOG", tree.read("bbs/MWORK/CALLERS.LOG") + crlfLines(secondEvening));
    // Set up by hand because run() offers no way to script the keys.
    test::InProcessRun korvex;
    // 3 is the character code of Ctrl-C; the other polls get -1, so the run goes on until the poll
    // numbered 2.
    korvex.keyboard.keys = [](int poll) { return poll == 2 ? 3 : -1; };
    EXPECT_EQ(korvex.run(tree.path("work"), {}), 0);
    // The old position is kept along with the old callers, so the next run scans Cy Dee's call
    // again and saves it.
    EXPECT_EQ(tree.read("work/KORVEX.WRK"), wrk);
    ASSERT_EQ(run(), 0);
    EXPECT_NE(tree.read("work/KORVEX.WRK").find("Cy Dee"), std::string::npos);
}

}  // namespace
}  // namespace korvex
