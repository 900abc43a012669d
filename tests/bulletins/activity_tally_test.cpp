/*
 * Runs the activity tally writer on a board filled by hand, then compares both bulletins with
 * stored pictures and the work file line by line. KORVEX.DOR gets the date, the number of items
 * and then one count for each item in order. Items, counts and date must be set before the call,
 * as the context is the writer's one argument.
 */
#include <gtest/gtest.h>

#include "bulletins/bulletins_board.h"
#include "bulletins/bulletins.h"

namespace korvex::test {
namespace {

TEST(ActivityTally, SevenItemsCutAndColouredInTurn) {
    BulletinsBoard board;
    board.context.config.tallyItems = {"TradeWars 2002", "Legend of the Red Dragon - Extended Edition", "Usurper",
                                     "Global War",     "Chat with SysOp", "Darkness", "BRE"};
    board.context.stats.tallyCounts = {12, 3, 123456, 0, 7, 5, 40};
    board.context.stats.tallyDate = "12-01";

    writeActivityTally(board.context);

    EXPECT_EQ(board.display("TALLY.ANS"), bulletinPicture("activity_tally.ans.txt"));
    EXPECT_EQ(board.display("TALLY.BBS"), bulletinPicture("activity_tally.bbs.txt"));
    EXPECT_EQ(board.work("KORVEX.DOR"),
              crlfLines({"12-01", " 7 ", " 12 ", " 3 ", " 123456 ", " 0 ", " 7 ", " 5 ", " 40 "}));
    EXPECT_EQ(board.context.trap.currentFile2, "KORVEX.DOR");
    // The plain pass comes last and blanks the colour slots of the shared set, so slot 1 is empty
    // by now while the head in slot 7 is kept.
    EXPECT_EQ(board.context.colours[2][7], "@CLS@@MOREOFF@");
    EXPECT_EQ(board.context.colours[2][1], "");
}

TEST(ActivityTally, EmptyTallyDateLeavesNothingBetweenThePhrases) {
    BulletinsBoard board;
    board.context.colours[2] = markerColours("", "");
    board.context.config.tallyItems = {"Usurper", "Global War"};
    board.context.stats.tallyCounts = {1, 2};

    writeActivityTally(board.context);

    EXPECT_EQ(board.display("TALLY.BBS"), bulletinPicture("activity_tally_undated.bbs.txt"));
    // An unset date still takes up its line, so the item count 2 stays on the second line.
    EXPECT_EQ(board.work("KORVEX.DOR"), crlfLines({"", " 2 ", " 1 ", " 2 "}));
}

}  // namespace
}  // namespace korvex::test
