/*
 * Fills the hourly counts of a BulletinRig, calls writeHourlyGraph and compares both bulletins and
 * KORVEX.TIM with expected bytes. The work file holds the total first and then the 24 hours from 0
 * to 23.
 */
#include <gtest/gtest.h>

#include "bulletins/bulletin_rig.h"
#include "bulletins/bulletins.h"

namespace korvex::test {
namespace {

// Shares: hour 0 25 %, hour 3 1.5 % under "Mail Run", hour 5 4.5 %, hour 9
// 2.5 %, hour 13 0.2 %, hour 20 66.3 %.
TEST(HourlyGraph, SharesAsBlocksWithTheMailRunColumn) {
    BulletinRig rig;
    auto& stats = rig.context.stats;
    stats.hourly[0] = 250;
    stats.hourly[3] = 15;
    stats.hourly[5] = 45;
    stats.hourly[9] = 25;
    stats.hourly[13] = 2;
    stats.hourly[20] = 663;
    // The total is a field of its own and has to match the hours set above: 250 + 15 + 45 + 25 + 2
    // + 663 = 1000. Hour 3 then has 15 of 1000, which is 1.5 %.
    stats.hourlyTotal = 1000;
    rig.context.options.mailRunHour = 3;

    writeHourlyGraph(rig.context);

    EXPECT_EQ(rig.display("HOURLY.ANS"), bulletinPicture("hourly_graph.ans.txt"));
    EXPECT_EQ(rig.display("HOURLY.BBS"), bulletinPicture("hourly_graph.bbs.txt"));
    // 25 lines: hour h stands at position h + 1, so the 663 of hour 20 is at position 21.
    std::vector<std::string> counts = {" 1000 ", " 250 ", " 0 ", " 0 ", " 15 ", " 0 ", " 45 ", " 0 ", " 0 ", " 0 ",
                                       " 25 ",   " 0 ",   " 0 ", " 0 ", " 2 ",  " 0 ", " 0 ",  " 0 ", " 0 ", " 0 ",
                                       " 0 ",    " 663 ", " 0 ", " 0 ", " 0 "};
    EXPECT_EQ(rig.work("KORVEX.TIM"), crlfLines(counts));
    EXPECT_EQ(rig.context.trap.currentFile2, "KORVEX.TIM");
}

}  // namespace
}  // namespace korvex::test
