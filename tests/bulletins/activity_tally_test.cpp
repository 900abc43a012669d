/*
 * Sets item names, counts and a date in a BulletinRig, calls writeActivityTally and compares
 * TALLY.ANS, TALLY.BBS and KORVEX.DOR with expected bytes. The work file holds the date, the
 * number of items and then the counts in item order, each number between two blanks.
 */
#include <gtest/gtest.h>

#include "bulletins/bulletin_rig.h"
#include "bulletins/bulletins.h"

namespace korvex::test {
namespace {

TEST(ActivityTally, SevenItemsCutAndColouredInTurn) {
    BulletinRig rig;
    rig.context.config.tallyItems = {"TradeWars 2002", "Legend of the Red Dragon - Extended Edition", "Usurper",
                                     "Global War",     "Chat with SysOp", "Darkness", "BRE"};
    rig.context.stats.tallyCounts = {12, 3, 123456, 0, 7, 5, 40};
    rig.context.stats.tallyDate = "12-01";

    writeActivityTally(rig.context);

    EXPECT_EQ(rig.display("TALLY.ANS"), bulletinPicture("activity_tally.ans.txt"));
    EXPECT_EQ(rig.display("TALLY.BBS"), bulletinPicture("activity_tally.bbs.txt"));
    EXPECT_EQ(rig.work("KORVEX.DOR"),
              crlfLines({"12-01", " 7 ", " 12 ", " 3 ", " 123456 ", " 0 ", " 7 ", " 5 ", " 40 "}));
    EXPECT_EQ(rig.context.trap.currentFile2, "KORVEX.DOR");
    // The plain pass empties the colour slots in the context itself and spares the head in slot 7,
    // so set 2 stays without colours after the call.
    EXPECT_EQ(rig.context.colours[2][7], "@CLS@@MOREOFF@");
    EXPECT_EQ(rig.context.colours[2][1], "");
}

TEST(ActivityTally, EmptyTallyDateLeavesNothingBetweenThePhrases) {
    BulletinRig rig;
    rig.context.colours[2] = markerColours("", "");
    rig.context.config.tallyItems = {"Usurper", "Global War"};
    rig.context.stats.tallyCounts = {1, 2};

    writeActivityTally(rig.context);

    EXPECT_EQ(rig.display("TALLY.BBS"), bulletinPicture("activity_tally_undated.bbs.txt"));
    EXPECT_EQ(rig.work("KORVEX.DOR"), crlfLines({"", " 2 ", " 1 ", " 2 "}));
}

}  // namespace
}  // namespace korvex::test
