/*
 * Feeds fixed hourly counts to the graph writer and compares both bulletins with pictures and
 * KORVEX.TIM with the raw counts. The counts add up to the stated total of 1000, so each is its
 * share in tenths of a percent: 15 is 1.5 %. Counts, total and mail run hour must all be set
 * before the call.
 */
#include <gtest/gtest.h>

#include "bulletins/bulletins_board.h"
#include "bulletins/bulletins.h"

namespace korvex::test {
namespace {

// Shares: hour 0 25 %, hour 3 1.5 % under "Mail Run", hour 5 4.5 %, hour 9
// 2.5 %, hour 13 0.2 %, hour 20 66.3 %.
TEST(HourlyGraph, SharesAsBlocksWithTheMailRunColumn) {
    BulletinsBoard board;
    auto& stats = board.context.stats;
    stats.hourly[0] = 250;
    stats.hourly[3] = 15;
    stats.hourly[5] = 45;
    stats.hourly[9] = 25;
    stats.hourly[13] = 2;
    stats.hourly[20] = 663;
    stats.hourlyTotal = 1000;
    board.context.options.mailRunHour = 3;

    writeHourlyGraph(board.context);

    EXPECT_EQ(board.display("HOURLY.ANS"), bulletinPicture("hourly_graph.ans.txt"));
    EXPECT_EQ(board.display("HOURLY.BBS"), bulletinPicture("hourly_graph.bbs.txt"));
    // The total comes first, so hour h stands at index h + 1: the 663 of hour 20 is entry 21.
    std::vector<std::string> counts = {" 1000 ", " 250 ", " 0 ", " 0 ", " 15 ", " 0 ", " 45 ", " 0 ", " 0 ", " 0 ",
                                       " 25 ",   " 0 ",   " 0 ", " 0 ", " 2 ",  " 0 ", " 0 ",  " 0 ", " 0 ", " 0 ",
                                       " 0 ",    " 663 ", " 0 ", " 0 ", " 0 "};
    EXPECT_EQ(board.work("KORVEX.TIM"), crlfLines(counts));
    EXPECT_EQ(board.context.trap.currentFile2, "KORVEX.TIM");
}

}  // namespace
}  // namespace korvex::test
