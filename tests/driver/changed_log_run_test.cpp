// Caller logs changed behind korvex's back, and a trim whose cut reaches
// lines no run has read, through the built binary: every call is counted
// once, as the hourly counts of KORVEX.TIM show.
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
