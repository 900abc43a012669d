// Caller logs changed behind korvex's back (cut, replaced, edited, their
// line ends converted), and a trim whose cut reaches lines no run has read,
// through the built binary: every call is counted once, as the hourly counts
// of KORVEX.TIM show, or, where the log does not tell, none is.
#include <gtest/gtest.h>

#include <array>

#include "driver/e2e_tree.h"

namespace korvex {
namespace {

using namespace e2e;
using test::crlfLines;

// Call k logs on at hour k (0 to 23) of 12-20-93.
Lines call(int k, const Lines& events = {}) {
    std::string name = "Caller " + std::string(1, static_cast<char>('A' + k));
    std::string hh = (k < 10 ? "0" : "") + std::to_string(k);
    Lines lines = {"****************************************",
                   name + " Logged on at 12-20-93 " + hh + ":05, at 2400 baud"};
    lines.insert(lines.end(), events.begin(), events.end());
    lines.push_back(name + " Logged off at 12-20-93 " + hh + ":30");
    return lines;
}

std::string calls(int first, int last, const Lines& events = {}) {
    Lines lines;
    for (int k = first; k <= last; ++k) {
        Lines one = call(k, events);
        lines.insert(lines.end(), one.begin(), one.end());
    }
    return crlfLines(lines);
}

// KORVEX.TIM after counting the calls of the given hours once each.
std::string hourlyCounts(const std::vector<int>& hours) {
    std::array<int, 24> counts{};
    for (int hour : hours) ++counts[static_cast<std::size_t>(hour)];
    Lines lines = {" " + std::to_string(hours.size()) + " "};
    for (int count : counts) lines.push_back(" " + std::to_string(count) + " ");
    return crlfLines(lines);
}

std::vector<int> range(int first, int last) {
    std::vector<int> hours;
    for (int k = first; k <= last; ++k) hours.push_back(k);
    return hours;
}

class ChangedLogRun : public ::testing::Test {
protected:
    void SetUp() override {
        plainBoard(tree);
        tree.write("bbs/MWORK/FAREA.DAT", "");
    }
    std::string run(const std::string& switches = "") { return test::runBinary(tree.path("work"), switches).console; }
    std::string activityLog() const { return test::loggedLines(tree, "work/KORVEX.LOG"); }
    test::TempTree tree;
};

const std::string stamp = "12-21-1993 ";

TEST_F(ChangedLogRun, ALogCutAtTheFrontIsReadOnAfterTheLastBytesRead) {
    tree.write("bbs/MWORK/CALLERS.LOG", calls(0, 5));
    run();
    ASSERT_EQ(tree.read("work/KORVEX.TIM"), hourlyCounts(range(0, 5)));

    tree.write("bbs/MWORK/CALLERS.LOG", calls(3, 5) + calls(6, 7));
    std::string console = run();
    EXPECT_EQ(tree.read("work/KORVEX.TIM"), hourlyCounts(range(0, 7)));
    EXPECT_EQ(console.find("Caller D "), std::string::npos);
    EXPECT_NE(console.find("Caller G "), std::string::npos);
    std::size_t cutLength = calls(3, 5).size();
    EXPECT_NE(activityLog().find(" CALLERS.LOG was changed: the bytes last read are now at byte " +
                                 std::to_string(cutLength - 63) + "; the scan goes on after them\r\n"),
              std::string::npos)
        << activityLog();
}

// The line right after the bytes last read is read from its first byte: a
// logon line there keeps its caller's whole name.
TEST_F(ChangedLogRun, AfterACutAtTheFrontALogonLineRightAfterTheBytesLastReadIsReadWhole) {
    tree.write("bbs/MWORK/CALLERS.LOG", calls(0, 5));
    run();
    tree.write("bbs/MWORK/CALLERS.LOG",
               calls(3, 5) + crlfLines({"Caller Q Logged on at 12-20-93 16:05, at 2400 baud", "    Read bulletin 1",
                                        "Caller Q Logged off at 12-20-93 16:30"}));
    run();
    Lines work = linesOf(tree.read("work/KORVEX.WRK"));
    ASSERT_GE(work.size(), 4U);
    EXPECT_EQ(work[1], "Caller Q ");
    EXPECT_EQ(work[2], "12-20-93 16:05");
    EXPECT_EQ(tree.read("work/KORVEX.TIM"), hourlyCounts({0, 1, 2, 3, 4, 5, 16}));
}

// A night appended with LF line ends waits uncounted; once the sysop
// follows the advice and converts the log with unix2dos, the next run counts
// it once: the board ends with every file, byte for byte, of a board whose
// log had CR LF line ends all along, on which the second night reached the
// log after that night's run (so that both count it with the third).
TEST_F(ChangedLogRun, AnLfNightConvertedAfterwardsIsCountedOnce) {
    const Lines events = {"    Read bulletin 1", "    Downloaded file: DOOM.ZIP     (Zmodem)",
                          "    Uploaded file: NEW.ZIP"};
    auto board = [](const test::TempTree& bbs) {
        plainBoard(bbs);
        bbs.write("work/KORVEX.CFG", bbs.read("work/KORVEX.CFG") + "Read bulletin\r\n");
        bbs.write("bbs/MWORK/FAREA.DAT",
                  areaFile({{bbs.path("bbs/UP").string(), bbs.path("bbs/FILES/GAMES.LST").string(), "", ""}}));
        bbs.write("bbs/FILES/GAMES.LST", entry("DOOM.ZIP", "2393061", "12-10-93", "Doom shareware"));
        bbs.write("bbs/UP/NEW.ZIP", "new");
    };
    auto append = [](const test::TempTree& bbs, const std::string& lines) {
        std::string log = bbs.exists("bbs/MWORK/CALLERS.LOG") ? bbs.read("bbs/MWORK/CALLERS.LOG") : "";
        bbs.write("bbs/MWORK/CALLERS.LOG", log + lines);
    };
    std::string lfNight = calls(3, 5, events);
    for (std::size_t at; (at = lfNight.find("\r\n")) != std::string::npos;) lfNight.erase(at, 1);

    test::TempTree reference;
    board(reference);
    board(tree);
    for (const test::TempTree* bbs : {&reference, &tree}) {
        append(*bbs, calls(0, 2, events));
        test::runBinary(bbs->path("work"), "");
    }
    test::runBinary(reference.path("work"), "");
    append(tree, lfNight);
    std::string console = run();
    EXPECT_NE(console.find("has LF line ends from byte " + std::to_string(calls(0, 2, events).size() + 1) + " on"),
              std::string::npos)
        << console;
    EXPECT_EQ(tree.read("work/KORVEX.TIM"), hourlyCounts(range(0, 2)));

    ASSERT_EQ(test::runCommand("unix2dos -q '" + tree.path("bbs/MWORK/CALLERS.LOG").string() + "'").exitCode, 0);
    append(reference, calls(3, 5, events));
    for (const test::TempTree* bbs : {&reference, &tree}) {
        append(*bbs, calls(6, 7, events));
        test::runBinary(bbs->path("work"), "");
    }
    for (const char* file : {"work/KORVEX.WRK", "work/KORVEX.FPR", "work/KORVEX.TIM", "work/KORVEX.DOR",
                             "work/KORVEX.DLD", "work/KORVEX.UPL", "work/KORVEX.FIL", "bbs/UPLOAD.DAT",
                             "bbs/FILES/GAMES.LST", "bbs/MWORK/CALLERS.LOG", "bbs/DISPLAY/LAST.BBS",
                             "bbs/DISPLAY/TALLY.BBS", "bbs/DISPLAY/TOP.ANS", "bbs/DISPLAY/HOURS.BBS"}) {
        EXPECT_EQ(tree.read(file), reference.read(file)) << file;
    }
    EXPECT_EQ(tree.read("work/KORVEX.TIM"), hourlyCounts(range(0, 7)));
}

// A log turned into LF line ends as a whole (dos2unix), with the BBS's next
// calls after it: the bytes last read are found in their new form, and only
// the new calls count.
TEST_F(ChangedLogRun, ALogWhoseLineEndsWereConvertedIsReadOnAfterTheBytesLastRead) {
    tree.write("bbs/MWORK/CALLERS.LOG", calls(0, 5));
    run();
    ASSERT_EQ(test::runCommand("dos2unix -q '" + tree.path("bbs/MWORK/CALLERS.LOG").string() + "'").exitCode, 0);
    std::size_t converted = tree.read("bbs/MWORK/CALLERS.LOG").size();
    tree.write("bbs/MWORK/CALLERS.LOG", tree.read("bbs/MWORK/CALLERS.LOG") + calls(6, 7));
    run();
    EXPECT_EQ(tree.read("work/KORVEX.TIM"), hourlyCounts(range(0, 7)));
    EXPECT_NE(activityLog().find(" CALLERS.LOG was changed: its line ends were converted; the bytes last read are "
                                 "now at byte " +
                                 std::to_string(converted - 62 + 1) + "; the scan goes on after them\r\n"),
              std::string::npos)
        << activityLog();
    tree.write("bbs/MWORK/CALLERS.LOG", tree.read("bbs/MWORK/CALLERS.LOG") + calls(8, 8));
    run();
    EXPECT_EQ(tree.read("work/KORVEX.TIM"), hourlyCounts(range(0, 8)));
}

// An edit of the bytes last read leaves the run without a place to go on
// from: it counts nothing, says so in red and in KORVEX.LOG, and keeps the
// saved position and KORVEX.FPR, night after night, until KORVEX.FPR is
// deleted; then the run goes on after the saved position.
TEST_F(ChangedLogRun, ALogEditedWhereTheLastRunStoppedIsNotCountedAgain) {
    tree.write("bbs/MWORK/CALLERS.LOG", calls(0, 5));
    run();
    const std::string position = linesOf(tree.read("work/KORVEX.WRK")).at(0);
    const std::string fingerprint = tree.read("work/KORVEX.FPR");
    std::string edited = calls(0, 5);
    edited.replace(edited.rfind("05:30"), 5, "05:31");
    tree.write("bbs/MWORK/CALLERS.LOG", edited + calls(6, 7));
    const std::string held = "CALLERS.LOG was changed: the bytes last read are not in it, but it begins as it did; "
                             "nothing was counted, so that no call counts twice: to go on after byte " +
                             std::to_string(edited.size()) + " delete KORVEX.FPR, or start afresh with /F";
    std::string check = run("--check");
    EXPECT_NE(check.find("\nLOGGED PROBLEM: a run would count no call: CALLERS.LOG was changed where the last run "
                         "stopped reading (see above)\n"),
              std::string::npos)
        << check;
    for (int night = 0; night < 2; ++night) {
        std::string console = run();
        EXPECT_NE(console.find(held), std::string::npos) << console;
        EXPECT_EQ(tree.read("work/KORVEX.TIM"), hourlyCounts(range(0, 5)));
        EXPECT_EQ(linesOf(tree.read("work/KORVEX.WRK")).at(0), position);
        EXPECT_EQ(tree.read("work/KORVEX.FPR"), fingerprint);
    }
    EXPECT_NE(activityLog().find(" " + held + "\r\n"), std::string::npos) << activityLog();
    std::filesystem::remove(tree.path("work/KORVEX.FPR"));
    run();
    EXPECT_EQ(tree.read("work/KORVEX.TIM"), hourlyCounts(range(0, 7)));
}

// Bytes last read that now stand in two places do not tell which one the
// last run stopped at: nothing is counted.
TEST_F(ChangedLogRun, ALogThatHoldsTheBytesLastReadTwiceIsNotCountedAgain) {
    tree.write("bbs/MWORK/CALLERS.LOG", calls(0, 5));
    run();
    tree.write("bbs/MWORK/CALLERS.LOG", calls(5, 5) + calls(5, 5) + calls(6, 7));
    std::string console = run();
    EXPECT_NE(console.find("CALLERS.LOG was changed: the bytes last read are in it more than once; nothing was "
                           "counted"),
              std::string::npos)
        << console;
    EXPECT_EQ(tree.read("work/KORVEX.TIM"), hourlyCounts(range(0, 5)));
}

TEST_F(ChangedLogRun, AReplacedLogIsReadWholeAsNewLines) {
    tree.write("bbs/MWORK/CALLERS.LOG", calls(0, 5));
    run();
    tree.write("bbs/MWORK/CALLERS.LOG", calls(10, 15, {"    Read bulletin 2"}));
    run();
    std::vector<int> hours = range(0, 5);
    for (int hour : range(10, 15)) hours.push_back(hour);
    EXPECT_EQ(tree.read("work/KORVEX.TIM"), hourlyCounts(hours));
    EXPECT_NE(activityLog().find(" CALLERS.LOG was changed: the bytes last read are not in it; all of it is read "
                                 "as new\r\n"),
              std::string::npos)
        << activityLog();
}

// A new log of the same board begins as the old one did, with a separator
// row and the first caller's logon, but its stamp differs: it is a new log,
// not the old one edited.
TEST_F(ChangedLogRun, AReplacedLogThatBeginsWithTheSameCallerIsReadAsNew) {
    tree.write("bbs/MWORK/CALLERS.LOG", calls(0, 5));
    run();
    std::string next = calls(0, 1);
    for (std::size_t at; (at = next.find("12-20-93")) != std::string::npos;) next.replace(at, 8, "12-27-93");
    tree.write("bbs/MWORK/CALLERS.LOG", next);
    run();
    EXPECT_EQ(tree.read("work/KORVEX.TIM"), hourlyCounts({0, 1, 2, 3, 4, 5, 0, 1}));
    EXPECT_NE(activityLog().find("all of it is read as new"), std::string::npos) << activityLog();
}

// Without a fingerprint (a work folder from before it) the saved position is
// taken as it is: a longer replaced log is read from the old offset.
TEST_F(ChangedLogRun, WithoutAFingerprintTheSavedPositionIsTakenAsItIs) {
    tree.write("bbs/MWORK/CALLERS.LOG", calls(0, 5));
    run();
    std::filesystem::remove(tree.path("work/KORVEX.FPR"));
    std::size_t oldLength = calls(0, 5).size();
    tree.write("bbs/MWORK/CALLERS.LOG", calls(10, 15, {"    Read bulletin 2"}));
    run();
    std::string log = tree.read("bbs/MWORK/CALLERS.LOG");
    int counted = 0;
    for (std::size_t at = log.find("Logged on", oldLength); at != std::string::npos;
         at = log.find("Logged on", at + 1)) {
        ++counted;
    }
    std::vector<int> hours = range(0, 5);
    for (int hour : range(16 - counted, 15)) hours.push_back(hour);
    EXPECT_EQ(tree.read("work/KORVEX.TIM"), hourlyCounts(hours));
    EXPECT_EQ(activityLog(), "");
}

// "/T1" on a log whose new part is longer than the limit: the cut lines are
// counted before they go, every upload in them is recorded, the log ends as
// short as asked, and a later run counts nothing twice.
TEST_F(ChangedLogRun, ATrimThatReachesUnreadLinesCountsThemFirst) {
    tree.write("bbs/MWORK/CALLERS.LOG", calls(0, 1));
    run();
    const std::string before = tree.read("bbs/MWORK/CALLERS.LOG");
    const std::string added = calls(2, 9, {"    Uploaded file: NEW.ZIP"});
    tree.write("bbs/MWORK/CALLERS.LOG", before + added);
    run("/T1 /ST");

    EXPECT_EQ(tree.read("work/KORVEX.TIM"), hourlyCounts(range(0, 9)));
    std::string uploads = tree.read("bbs/UPLOAD.DAT");
    EXPECT_EQ(linesOf(uploads).size(), 8U) << uploads;
    std::string kept = tree.read("bbs/MWORK/CALLERS.LOG");
    EXPECT_LE(kept.size(), 1200U);
    EXPECT_EQ(tree.read("bbs/MWORK/CALLERS.TRM") + kept.substr(kept.find("\r\n") + 2), before + added);
    EXPECT_EQ(linesOf(tree.read("work/KORVEX.WRK")).at(0), " " + std::to_string(kept.size()) + " ");

    tree.write("bbs/MWORK/CALLERS.LOG", kept + calls(10, 10));
    run("/T1 /ST");
    EXPECT_EQ(tree.read("work/KORVEX.TIM"), hourlyCounts(range(0, 10)));
}

// A call the BBS logs while the run scans goes into the trimmed log after
// the saved position: the next run counts it.
TEST_F(ChangedLogRun, ACallLoggedDuringTheRunIsCountedByTheNextOne) {
    tree.write("bbs/MWORK/CALLERS.LOG", calls(0, 1));
    run();
    tree.write("bbs/MWORK/CALLERS.LOG", tree.read("bbs/MWORK/CALLERS.LOG") + calls(2, 9));
    test::InProcessRun korvex;
    korvex.keyboard.keys = [&](int poll) {
        if (poll == 1) tree.write("bbs/MWORK/CALLERS.LOG", tree.read("bbs/MWORK/CALLERS.LOG") + calls(10, 10));
        return -1;
    };
    korvex.run(tree.path("work"), {"/T1"});
    std::string kept = tree.read("bbs/MWORK/CALLERS.LOG");
    ASSERT_EQ(kept.substr(kept.size() - calls(10, 10).size()), calls(10, 10));
    std::size_t scanned = kept.size() - calls(10, 10).size();
    EXPECT_EQ(linesOf(tree.read("work/KORVEX.WRK")).at(0), " " + std::to_string(scanned) + " ");
    EXPECT_EQ(tree.read("work/KORVEX.TIM"), hourlyCounts(range(0, 9)));
    run();
    EXPECT_EQ(tree.read("work/KORVEX.TIM"), hourlyCounts(range(0, 10)));
}

}  // namespace
}  // namespace korvex
