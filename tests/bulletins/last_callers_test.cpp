/*
 * Checks which callers the last-callers bulletin shows and in what order, from a small ring with
 * one row for each special case and from a full, wrapped one. Each test fills the context, runs
 * the writer and reads back the bulletin, the work file or both. KORVEX.WRK starts with the caller
 * log length and then holds 11 lines for each caller shown, which makes it the easiest place to
 * see the selection. The writer may also change the ring itself, so each test starts with a fresh
 * board.
 */
#include <gtest/gtest.h>

#include "bulletins/bulletins_board.h"
#include "bulletins/bulletins.h"
#include "platform/text_files.h"

namespace korvex::test {
namespace {

const std::string tick = "\xFB";

// Seven rows in ring order: two logons in the same ten minutes (rows 2 and 6),
// a January logon among December ones, an excluded caller, an empty name, a
// local logon and a speed wider than its column.
void fillCallers(RunContext& context) {
    const CallerRecord rows[] = {
        {"Mary Quill ", "12-20-93 22:15", "14400/ARQ", "22:40", "", "2", "", tick, "", "", tick},
        {"Hank Brovik ", "12-21-93 01:03", "0", "01:20", "", "", "", "", "", "", ""},
        {"Tom Ashgrove ", "01-02-94 09:00", "2400", "09:30", "", "3", "", "1", tick, "", ""},
        {"John Smith ", "12-21-93 06:00", "2400", "06:10", "", "", "", "", "", "", ""},
        {"", "12-21-93 07:00", "2400", "07:05", "", "", "", "", "", "", ""},
        {"Lena Voss ", "12-21-93 01:05", "2400", "01:30", tick, "", "1", "", "", tick, ""},
        {"Raymond Dunmore-Whitfield ", "12-20-93 23:59", "9600", "00:10", "", tick, "", "12", tick, "", ""},
    };
    // Ring rows count from 1, and the pointer names the last row filled, here 7.
    for (std::size_t r = 0; r < std::size(rows); ++r) context.callers.rows[r + 1] = rows[r];
    context.callers.rowPointer = static_cast<int>(std::size(rows));
    // Matches "John Smith " although the case differs and it is only part of the name.
    context.lists.exclusionList = {"SMITH"};
    context.state.callerLogLength = 48213;
}

std::vector<std::string> recordLines(const CallerRecord& record) { return {record.begin(), record.end()}; }

// Lays out the expected work file: the log length with a blank on each side, then every field of
// every record on its own line, empty fields included.
std::string workFile(const std::vector<CallerRecord>& records) {
    std::vector<std::string> lines = {" 48213 "};
    for (const auto& record : records) {
        auto more = recordLines(record);
        lines.insert(lines.end(), more.begin(), more.end());
    }
    return crlfLines(lines);
}

// Hank's row as it is shown: the speed "0" marks a local logon and is replaced by "Local".
const CallerRecord hankShown = {"Hank Brovik ", "12-21-93 01:03", "Local", "01:20", "", "", "", "", "", "", ""};
const CallerRecord lena = {"Lena Voss ", "12-21-93 01:05", "2400", "01:30", tick, "", "1", "", "", tick, ""};
const CallerRecord ray = {"Raymond Dunmore-Whitfield ", "12-20-93 23:59", "9600", "00:10", "", tick, "", "12",
                          tick, "", ""};
const CallerRecord mary = {"Mary Quill ", "12-20-93 22:15", "14400/ARQ", "22:40", "", "2", "", tick, "", "", tick};
const CallerRecord tom = {"Tom Ashgrove ", "01-02-94 09:00", "2400", "09:30", "", "3", "", "1", tick, "", ""};

TEST(LastCallers, BothFilesAndTheWorkFileWithLocalLogonsListed) {
    BulletinsBoard board;
    fillCallers(board.context);
    board.context.options.listLocalLogons = true;

    writeLastCallers(board.context);

    EXPECT_EQ(board.display("LAST15.ANS"), bulletinPicture("last_callers_local.ans.txt"));
    EXPECT_EQ(board.display("LAST15.BBS"), bulletinPicture("last_callers_local.bbs.txt"));
    // Hank at 01:03 precedes Lena at 01:05 because both fall in the same ten minutes and his row
    // comes first in the ring. Tom's 01-02-94 stands below the December 1993 logons.
    EXPECT_EQ(board.work("KORVEX.WRK"), workFile({hankShown, lena, ray, mary, tom}));
    // The replacement is made in the ring row too, not just in the output.
    EXPECT_EQ(board.context.callers.rows[2][field::speed], "Local");
    EXPECT_EQ(board.context.trap.errorCount(), 0);  // the wide speed is cut to its column, kept whole in KORVEX.WRK
    EXPECT_EQ(board.context.trap.currentFile1, "KORVEX.WRK");
    EXPECT_EQ(board.context.trap.currentFile2, "C:\\TRIBBS\\DISPLAY\\LAST15");
}

TEST(LastCallers, LocalLogonLeftOutWithoutTheSwitchAndNoHeadOrTail) {
    BulletinsBoard board;
    fillCallers(board.context);
    board.context.colours[1] = markerColours("", "");

    writeLastCallers(board.context);

    EXPECT_EQ(board.display("LAST15.BBS"), bulletinPicture("last_callers_no_local.bbs.txt"));
    EXPECT_EQ(board.work("KORVEX.WRK"), workFile({lena, ray, mary, tom}));
    // A local logon that is left out keeps its "0" in the ring.
    EXPECT_EQ(board.context.callers.rows[2][field::speed], "0");
}

TEST(LastCallers, EveryCallerExcludedLeavesTheFrameAndTheLogLength) {
    BulletinsBoard board;
    fillCallers(board.context);
    board.context.lists.exclusionList = {"O", "A"};  // one letter leaves out every name holding it

    writeLastCallers(board.context);

    std::string bulletin = bulletinPicture("last_callers_no_local.bbs.txt");
    // Cuts the caller rows out of the picture, from the first one (Lena) up to the bottom left
    // corner. That picture has no head or tail, so the next line adds the board's default ones.
    std::string frameOnly = bulletin.substr(0, bulletin.find("\xBA Lena")) + bulletin.substr(bulletin.find("\xC8"));
    EXPECT_EQ(board.display("LAST15.BBS"), "@CLS@@MOREOFF@\r\n" + frameOnly + "@MOREON@@MORE@\r\n");
    EXPECT_EQ(board.work("KORVEX.WRK"), " 48213 \r\n");
}

// A wrapped ring of 40 rows; row r logs on at slot (17 r mod 40) of ten
// minutes, so the newest rows stand anywhere in the ring.
TEST(LastCallers, FifteenNewestShowableCallersOfAWrappedRing) {
    BulletinsBoard board;
    for (int r = 1; r <= 40; ++r) {
        // 17 and 40 share no factor, so the 40 rows take each slot from 0 to 39 once. Row 7 gets
        // 119 mod 40 = 39, which is 390 minutes or 06:30, the newest logon.
        int slot = 17 * r % 40;
        char stamp[16];
        std::snprintf(stamp, sizeof stamp, "12-21-93 %02d:%02d", slot * 10 / 60, slot * 10 % 60);
        std::string name = "Caller " + std::to_string(slot) + " ";
        std::string speed = "2400";
        // Slots 37 and 30 are among the newest but can't be shown: one has no name, the other is
        // local and the switch is off.
        if (slot == 37) name.clear();
        if (slot == 30) speed = "0";
        board.context.callers.rows[static_cast<std::size_t>(r)] = {name, stamp, speed, "23:59", "", "",
                                                                 "", "", "", "", ""};
    }
    board.context.callers.rowPointer = 9;
    // With the ring wrapped, rows past the pointer count as well; slot 38, the second newest,
    // stands in row 14.
    board.context.callers.wrapped = true;

    writeLastCallers(board.context);

    auto lines = readLines(*board.files, "KORVEX.WRK");
    ASSERT_EQ(lines.size(), 1u + 15u * 11u);
    std::vector<std::string> names;
    for (std::size_t k = 1; k < lines.size(); k += 11) names.push_back(lines[k]);
    std::vector<std::string> expected;
    // The two skipped slots use up no place, so the list goes on down to 23 to reach fifteen.
    for (int slot : {39, 38, 36, 35, 34, 33, 32, 31, 29, 28, 27, 26, 25, 24, 23}) {
        expected.push_back("Caller " + std::to_string(slot) + " ");
    }
    EXPECT_EQ(names, expected);
}

}  // namespace
}  // namespace korvex::test
