/*
 * Fills the three tables of the statistics, calls writeTopLists and compares the ranked work files
 * and the TOP15 bulletins with what is expected. One test has entries in all three tables; the
 * other empties one of them to show which outputs are then still written.
 */
#include <gtest/gtest.h>

#include "bulletins/bulletins_board.h"
#include "bulletins/bulletins.h"

namespace korvex::test {
namespace {

void fillTables(Statistics& stats) {
    // Entries are deliberately out of rank order. Mary and Lena tie at 3 and must keep this order,
    // which is not alphabetical, so a sort by name would fail.
    stats.topUploaders.entries = {{"Mary Quill", 3}, {"Tom Ashgrove", 7}, {"Lena Voss", 3}};
    stats.topDownloaders.entries = {{"Ray Dunmore", 12}, {"Mary Quill", 5}};
    stats.topFiles.entries = {{"DOOM19S.ZIP", 1500}, {"TELIX351.ZIP", 2}, {"WOLF3D.ZIP", 2}, {"PKZ204G.EXE", 9}};
    stats.uploadsTallied = true;
}

// A stored line is the name, a comma, a blank, the count and one trailing blank.
const std::string rankedUploads = crlfLines({"Tom Ashgrove, 7 ", "Mary Quill, 3 ", "Lena Voss, 3 "});
const std::string rankedFiles =
    crlfLines({"DOOM19S.ZIP, 1500 ", "PKZ204G.EXE, 9 ", "TELIX351.ZIP, 2 ", "WOLF3D.ZIP, 2 "});

TEST(TopLists, RankedFilesAndShortTablesSideBySide) {
    BulletinsBoard board;
    fillTables(board.context.stats);

    writeTopLists(board.context);

    EXPECT_EQ(board.display("TOP15.ANS"), bulletinPicture("top_lists.ans.txt"));
    EXPECT_EQ(board.display("TOP15.BBS"), bulletinPicture("top_lists.bbs.txt"));
    EXPECT_EQ(board.work("KORVEX.DLD"), crlfLines({"Ray Dunmore, 12 ", "Mary Quill, 5 "}));
    EXPECT_EQ(board.work("KORVEX.UPL"), rankedUploads);
    EXPECT_EQ(board.work("KORVEX.FIL"), rankedFiles);
    EXPECT_EQ(board.context.trap.currentFile2, "KORVEX.FIL");
    EXPECT_EQ(board.context.trap.currentFile1, "C:\\TRIBBS\\DISPLAY\\TOP15");
}

TEST(TopLists, EmptyTableWritesNoBulletinAndLeavesItsFile) {
    BulletinsBoard board;
    fillTables(board.context.stats);
    // One empty table holds back both bulletins and its own KORVEX.DLD, while the other two work
    // files are still written.
    board.context.stats.topDownloaders.entries.clear();
    board.tree.write("work/KORVEX.DLD", "old downloaders\r\n");
    board.tree.write("drive-c/TRIBBS/DISPLAY/TOP15.BBS", "old bulletin\r\n");

    writeTopLists(board.context);

    EXPECT_EQ(board.work("KORVEX.DLD"), "old downloaders\r\n");
    EXPECT_EQ(board.work("KORVEX.UPL"), rankedUploads);
    EXPECT_EQ(board.work("KORVEX.FIL"), rankedFiles);
    EXPECT_EQ(board.display("TOP15.BBS"), "old bulletin\r\n");
    EXPECT_FALSE(board.tree.exists("drive-c/TRIBBS/DISPLAY/TOP15.ANS"));
}

}  // namespace
}  // namespace korvex::test
