#include <gtest/gtest.h>

#include <algorithm>

#include "callerlog/scan_board.h"

namespace korvex::test {
namespace {

// Caller logs made of 100-byte lines (98 characters and CR LF), so that line
// k starts at byte offset 100 k. Lines whose number is in `separators` are
// rows of 98 stars; a longer last line gives lengths that are not round.
std::string hundredByteLog(int lines, const std::vector<int>& separators, std::size_t lastLineExtra = 0) {
    std::string log;
    for (int k = 0; k < lines; ++k) {
        bool separator = std::find(separators.begin(), separators.end(), k) != separators.end();
        std::string text = separator ? std::string(98, '*') : "    Line " + std::to_string(k);
        text.resize(98 + (k == lines - 1 ? lastLineExtra : 0), separator ? '*' : '.');
        log += text + "\r\n";
    }
    return log;
}

const std::vector<int> everyTenth = {0, 10, 20, 30, 40, 50};

class Trim : public ::testing::Test {
protected:
    Trim() {
        bbs.config({"NONE", "NONE", "NONE"});
        bbs.doors({});
    }
    ScanBoard bbs;
};

TEST_F(Trim, NothingBelowOnePointTwoTimesTheLimitThenAtTheFirstBoundaryAfterTheCut) {
    std::string log = hundredByteLog(60, everyTenth);  // 6000 bytes: 6000 - 1000 is not above 5000
    bbs.logBytes(log);
    ScanRun small(bbs, "/t5");
    ASSERT_TRUE(small.runThroughScan());
    EXPECT_EQ(bbs.logContent(), log);
    EXPECT_EQ(small.context.state.callerLogLength, 6000);

    log = hundredByteLog(60, everyTenth, 1);  // 6001 bytes: the cut point is byte 1001, the start of line 10
    bbs.logBytes(log);
    ScanRun trimmed(bbs, "/T5");
    ASSERT_TRUE(trimmed.runThroughScan());
    EXPECT_EQ(bbs.logContent(), log.substr(1000));
    EXPECT_EQ(trimmed.context.state.callerLogLength, 5001);
    EXPECT_FALSE(bbs.bbsExists("MWORK/TMP"));
    EXPECT_FALSE(bbs.bbsExists("MWORK/CALLERS.TRM"));
    EXPECT_FALSE(bbs.workExists("KORVEX.LOG"));
}

// Lines far longer than the line readers keep are copied whole, into the
// kept part and into CALLERS.TRM alike, and the boundary line may be one.
TEST_F(Trim, LongLinesAreCopiedWhole) {
    const std::string longText = "    " + std::string(200000, 'L');
    const std::string longBoundary = std::string(40, '*') + std::string(100000, '-');
    // The cut point falls inside the last line of the cut call.
    std::string cut = crlfLines({std::string(40, '*'), longText, "    end" + std::string(2000, '.')});
    std::string kept = crlfLines({longBoundary, longText, std::string(40, '*'), "    short"});
    std::string limit = std::to_string((kept.size() + 1 + 999) / 1000);
    for (const char* save : {"", " /ST"}) {
        bbs.logBytes(cut + kept);
        ScanRun run(bbs, "/T" + limit + std::string(save));
        ASSERT_TRUE(run.runThroughScan());
        EXPECT_TRUE(bbs.logContent() == kept) << save;
    }
    EXPECT_TRUE(bbs.bbsContent("MWORK/CALLERS.TRM") == cut + crlfLines({longBoundary}));
}

// Without "/ST" reading starts at the cut point itself: the rest of a
// separator row counts when it still holds ten stars.
TEST_F(Trim, CutInsideASeparatorRow) {
    std::string log = hundredByteLog(60, everyTenth, 51);  // 6051 bytes: the cut is at column 51 of line 10
    bbs.logBytes(log);
    ScanRun run(bbs, "/T5");
    ASSERT_TRUE(run.runThroughScan());
    EXPECT_EQ(bbs.logContent(), std::string(48, '*') + "\r\n" + log.substr(1100));

    log = hundredByteLog(60, everyTenth, 93);  // the cut is at column 93 of line 10: six stars are left
    bbs.logBytes(log);
    ScanRun later(bbs, "/T5");
    ASSERT_TRUE(later.runThroughScan());
    EXPECT_EQ(bbs.logContent(), log.substr(2000));
}

// The kept part is copied byte for byte: a line of 100000 bytes, a lone CR,
// a lone LF, NUL bytes and a last line without CR come out as they went in;
// that last line waits uncounted for the next run.
TEST_F(Trim, KeptPartIsCopiedByteForByte) {
    using namespace std::string_literals;
    std::vector<int> separators;
    for (int k = 0; k < 300; k += 10) separators.push_back(k);
    std::string kept = std::string(98, '*') + "\r\n    long " + std::string(100000, 'x') + "\r\n    lone CR\r" +
                       "    lone LF\n    NUL \0 byte\r\n"s + "last line without CR";
    bbs.logBytes(hundredByteLog(300, separators) + kept);  // the cut falls in line 291
    ScanRun run(bbs, "/T101");
    ASSERT_TRUE(run.runThroughScan());
    EXPECT_TRUE(bbs.logContent() == kept);
    EXPECT_EQ(run.context.state.callerLogLength, static_cast<std::int64_t>(kept.size() - 20));
}

// With "/ST" whole lines are read from the start; the line that takes the
// position past the cut point goes to the trim file untested, and the first
// separator after it starts the new log and ends the trim file.
TEST_F(Trim, SavedLinesGoToTheTrimFile) {
    std::string log = hundredByteLog(60, {9, 19, 29}, 1);
    bbs.logBytes(log);
    bbs.bbs("MWORK/CALLERS.TRM", "Earlier trim\r\n");
    ScanRun run(bbs, "/T5 /ST");
    ASSERT_TRUE(run.runThroughScan());
    EXPECT_EQ(bbs.logContent(), log.substr(1900));
    EXPECT_EQ(bbs.bbsContent("MWORK/CALLERS.TRM"), "Earlier trim\r\n" + log.substr(0, 2000));
    EXPECT_EQ(run.context.state.callerLogLength, 4101);
}

// The scan reads from the saved position, also inside the part that is cut;
// the trimmed length (1000 bytes less) is what the work file saves.
TEST_F(Trim, TheScanReadsFromTheSavedPositionAndTheTrimmedLengthIsSaved) {
    for (const char* stored : {" 6001 ", " 3000 ", " 500 ", " 1 "}) {
        SCOPED_TRACE(stored);
        bbs.logBytes(hundredByteLog(60, everyTenth, 1));
        bbs.workLines("KORVEX.WRK", {stored});
        ScanRun run(bbs, "/T5");
        ASSERT_TRUE(run.runThroughScan());
        EXPECT_EQ(run.context.state.logPosition, std::stoll(stored));
        EXPECT_EQ(run.context.state.callerLogLength, 5001);
    }
}

// A log that the host replaced by a shorter one is scanned from its end.
TEST_F(Trim, PositionBeyondTheLogIsClamped) {
    bbs.log({"Ann Lee Logged on at 01-02-94 10:00, at 2400 baud", "    Downloaded file: A.ZIP"});
    bbs.workLines("KORVEX.WRK", {" 9000 "});
    ScanRun run(bbs, "");
    ASSERT_TRUE(run.runThroughScan());
    EXPECT_EQ(run.context.state.logPosition, static_cast<std::int64_t>(bbs.logContent().size()));
    EXPECT_EQ(run.context.callers.rowPointer, 0);
}

TEST_F(Trim, WithoutABoundaryAfterTheCutTheLogStaysWhole) {
    for (const char* tail : {"/T5", "/T5/ST"}) {
        SCOPED_TRACE(tail);
        std::string log = hundredByteLog(60, {0, 5}, 1);
        bbs.logBytes(log);
        ScanRun run(bbs, tail);
        ASSERT_TRUE(run.runThroughScan());
        EXPECT_EQ(bbs.logContent(), log);
        EXPECT_EQ(run.context.state.callerLogLength, 6001);
        EXPECT_FALSE(bbs.bbsExists("MWORK/TMP"));
        EXPECT_FALSE(bbs.bbsExists("MWORK/CALLERS.TRM"));
        EXPECT_EQ(run.activityLog(),
                  "12-21-1993 07:05:09 Situation 62 encountered in process 4\r\nCALLERS.LOG   MWORK\\TMP\r\n");
        std::filesystem::remove(bbs.tree.path("work/KORVEX.LOG"));
    }
}

TEST_F(Trim, LeftoverTemporaryFileIsKeptUnderAFreeName) {
    std::string log = hundredByteLog(60, everyTenth, 1);
    bbs.logBytes(log);
    bbs.bbs("MWORK/TMP", "the only copy\r\n");
    bbs.bbs("MWORK/TMP.001", "an older one\r\n");
    ScanRun run(bbs, "/T5");
    ASSERT_TRUE(run.runThroughScan());
    EXPECT_EQ(bbs.bbsContent("MWORK/TMP.002"), "the only copy\r\n");
    EXPECT_EQ(bbs.bbsContent("MWORK/TMP.001"), "an older one\r\n");
    EXPECT_FALSE(bbs.bbsExists("MWORK/TMP"));
    EXPECT_EQ(bbs.logContent(), log.substr(1000));
    EXPECT_EQ(run.activityLog(), "12-21-1993 07:05:09 Left-over C:\\BBS\\MWORK\\TMP of an earlier run kept as C:\\BBS\\MWORK\\TMP.002\r\n");
}

// "/T" with 0 or no number stops the run, but a missing log is reported first.
TEST_F(Trim, BadTrimOptionStopsTheRunOnceTheLogIsFound) {
    const std::string cause = "The number after /T must be 1 or more: the log is kept to about that many thousand bytes";
    const std::string badTrim = "Please check your Trim option on the command line! Terminating!\n" + cause + "\n";
    for (const char* tail : {"/T0", "/T"}) {
        SCOPED_TRACE(tail);
        std::string log = hundredByteLog(60, everyTenth, 1);
        bbs.logBytes(log);
        ScanRun run(bbs, tail);
        EXPECT_FALSE(run.runThroughScan());
        EXPECT_EQ(run.transcript(), badTrim);
        EXPECT_EQ(run.console.lines.back().colour, colour::red);
        EXPECT_EQ(bbs.logContent(), log);
        EXPECT_EQ(run.activityLog(), "12-21-1993 07:05:09 " + cause + "\r\n");
        std::filesystem::remove(bbs.tree.path("work/KORVEX.LOG"));
    }
    std::filesystem::remove(bbs.tree.path("drive-c/BBS/MWORK/CALLERS.LOG"));
    ScanRun missing(bbs, "/T0");
    EXPECT_FALSE(missing.runThroughScan());
    EXPECT_EQ(missing.transcript(), "Can NOT find the CALLERS.LOG! Program terminated!\a\nC:\\BBS\\MWORK\\CALLERS.LOG is " +
                                        bbs.tree.path("drive-c/BBS/MWORK/CALLERS.LOG").string() + " (drive C: mapped to " +
                                        bbs.tree.path("drive-c").string() + "); there is no " +
                                        bbs.tree.path("drive-c/BBS/MWORK/CALLERS.LOG").string() + "\n");
}

}  // namespace
}  // namespace korvex::test

namespace korvex::test {
namespace {

// The whole utility, switches written together in lower case.
TEST(TrimRun, SwitchesRunTogetherTrimAndSaveTheCutLines) {
    ScanBoard bbs;
    bbs.config({"NONE", "NONE", "NONE"});
    bbs.doors({});
    std::string log = hundredByteLog(60, {9, 19, 29}, 1);
    bbs.logBytes(log);
    InProcessRun run;
    run.drives = bbs.drives();
    run.run(bbs.workFolder(), {"/t5/st"});
    EXPECT_EQ(bbs.logContent(), log.substr(1900));
    EXPECT_EQ(bbs.bbsContent("MWORK/CALLERS.TRM"), log.substr(0, 2000));
}

}  // namespace
}  // namespace korvex::test
