/*
 * Each test puts this run's callers in context.stats.newCallers and older ones in the stored
 * KORVEX.GUY, calls writeNewCallers once and reads back what it wrote. The first test covers both
 * bulletins, the stored list and the file names left in the trap. The other two check only which
 * callers KORVEX.GUY holds afterwards, and in what order.
 */
#include <gtest/gtest.h>

#include "bulletins/bulletins_board.h"
#include "bulletins/bulletins.h"
#include "platform/bytes.h"
#include "platform/text_files.h"

namespace korvex::test {
namespace {

// A new-caller line: 3 blanks, name 20, from 23, date 8, 10 blanks, speed 8.
std::string newCaller(const std::string& name, const std::string& from, const std::string& date,
                      const std::string& speed) {
    return "   " + fixedWidth(name, 20) + fixedWidth(from, 23) + date + std::string(10, ' ') + fixedWidth(speed, 8);
}

const std::string lena = newCaller("Lena Voss", "Oslo, Norway", "12-21-93", "2400");
const std::string ray = newCaller("Ray Dunmore", "Leeds, UK", "12-21-93", "9600");
const std::string zed = newCaller("Zed Null", "Austin, TX", "01-03-00", "28800");
const std::string mary = newCaller("Mary Quill", "Portland, OR", "12-19-93", "14400/ARQ");
// Stops right after the date, at 3 + 20 + 23 + 8 = 54 characters, so the merge also meets a stored
// line without a speed.
const std::string tomShort = "   Tom Ashgrove        Cork, Ireland          11-30-93";

void addRunCallers(RunContext& context, const std::vector<std::string>& lines) {
    // Callers sit from index 1 on, so count is also the index of the last one.
    for (std::size_t k = 0; k < lines.size(); ++k) context.stats.newCallers.lines[k + 1] = lines[k];
    context.stats.newCallers.count = static_cast<int>(lines.size());
}

TEST(NewCallers, RunCallersMergedWithStoredOnesNewestFirst) {
    BulletinsBoard board;
    board.context.state.logPosition = 900;
    addRunCallers(board.context, {lena, ray, zed});
    board.tree.writeLines("work/KORVEX.GUY", {mary, tomShort});

    writeNewCallers(board.context);

    EXPECT_EQ(board.display("NEWCALL.ANS"), bulletinPicture("new_callers.ans.txt"));
    EXPECT_EQ(board.display("NEWCALL.BBS"), bulletinPicture("new_callers.bbs.txt"));
    // Lena and Ray share 12-21-93, and Ray, later in the run, comes first. Zed's 01-03-00 ranks
    // below the 93 dates.
    EXPECT_EQ(board.work("KORVEX.GUY"), crlfLines({ray, lena, mary, tomShort, zed}));
    EXPECT_EQ(board.context.trap.currentFile2, "KORVEX.GUY");
    EXPECT_EQ(board.context.trap.currentFile1, "C:\\TRIBBS\\DISPLAY\\NEWCALL");
}

TEST(NewCallers, StoredLinesAreNotReadOnAFreshStart) {
    BulletinsBoard board;
    board.context.state.logPosition = 1;
    board.context.state.freshStart = true;
    addRunCallers(board.context, {zed, lena});
    // Had this line been read, Mary's 12-19-93 would stand between Lena and Zed.
    board.tree.writeLines("work/KORVEX.GUY", {mary});

    writeNewCallers(board.context);

    EXPECT_EQ(board.work("KORVEX.GUY"), crlfLines({lena, zed}));
}

// More than 30 new callers in one run: the list counts 30 and the stored
// lines stay out; the 15 latest dates are shown and kept.
TEST(NewCallers, WrappedListKeepsTheFifteenLatest) {
    BulletinsBoard board;
    board.context.state.logPosition = 900;
    for (int k = 1; k <= 30; ++k) {
        // 7 and 30 share no factor, so k = 1 to 30 gives each day once, out of order: 8, 15, 22,
        // 29, 6 and so on.
        int day = 7 * k % 30 + 1;
        char date[9];
        std::snprintf(date, sizeof date, "11-%02d-93", day);
        board.context.stats.newCallers.lines[static_cast<std::size_t>(k)] =
            newCaller("Caller " + std::to_string(day), "", date, "2400");
    }
    board.context.stats.newCallers.count = 4;
    board.context.stats.newCallers.wrapped = true;
    // Mary's 12-19-93 is later than the November dates, so she would head the list if stored lines
    // were read.
    board.tree.writeLines("work/KORVEX.GUY", {mary});

    writeNewCallers(board.context);

    std::vector<std::string> names;
    for (const auto& line : readLines(*board.files, "KORVEX.GUY")) names.push_back(trimRight(line.substr(3, 20)));
    std::vector<std::string> expected;
    for (int day = 30; day >= 16; --day) expected.push_back("Caller " + std::to_string(day));
    EXPECT_EQ(names, expected);
}

}  // namespace
}  // namespace korvex::test
