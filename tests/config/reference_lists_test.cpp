/*
 * Checks the loaders that fill the accepted extensions, the excluded file names, the exclusion
 * list and the tally items from small text files. A test first writes its files to the board, then
 * calls run() to write the configuration and read it into a new ScanRun, and then load() to call
 * one loader inside an error-trap step. Because of that step, a list that overflows shows up as an
 * entry in KORVEX.LOG, next to the entries that did fit.
 */
#include <gtest/gtest.h>

#include "callerlog/scan_board.h"
#include "config/reference_lists.h"

namespace korvex::test {
namespace {

class Lists : public ::testing::Test {
protected:
    // Each call replaces the previous ScanRun, so a reference returned earlier must not be used
    // afterwards.
    ScanRun& run(const std::string& tail = "", const std::vector<std::string>& tallyItems = {"Chat"}) {
        bbs.config({"NONE", "NONE", "NONE"}, tallyItems);
        scanRun = std::make_unique<ScanRun>(bbs, tail);
        scanRun->readConfigurationOnly();
        return *scanRun;
    }
    // The process number given here is the one that a failure reports in KORVEX.LOG.
    template <class Load>
    void load(int process, Load&& loader) {
        scanRun->context.trap.step(process, [&] { loader(scanRun->context); });
    }
    // Blank lines are extra and come before every blankEvery-th item: 55 items with 5 give 66
    // lines. With 0 the test stops before the remainder is taken, so nothing is divided by zero.
    std::vector<std::string> numbered(const std::string& stem, int count, int blankEvery = 0) {
        std::vector<std::string> lines;
        for (int k = 1; k <= count; ++k) {
            if (blankEvery > 0 && k % blankEvery == 0) lines.push_back("");
            lines.push_back(stem + std::to_string(k));
        }
        return lines;
    }
    ScanBoard bbs;
    // Declared after bbs, so it is destroyed before the board it was built on.
    std::unique_ptr<ScanRun> scanRun;
};

TEST_F(Lists, AcceptedExtensionsAreItems) {
    // Quotes keep the blank inside "L ZH", blanks around EXE go, and neither the empty line nor
    // the lone comma yields an item.
    bbs.work("KORVEX.ACX", "ZIP,ARJ\r\n\"L ZH\", EXE  \r\n\r\n,\r\n");
    ScanRun& r = run("/U");
    load(2, loadAcceptedExtensions);
    EXPECT_EQ(r.context.lists.acceptedExtensions, (std::vector<std::string>{"ZIP", "ARJ", "L ZH", "EXE"}));
    EXPECT_EQ(r.context.trap.currentFile1, "KORVEX.ACX");
}

TEST_F(Lists, AcceptedExtensionBeyondTwentyIsAnError) {
    std::string items;
    for (const auto& item : numbered("X", 21)) items += item + ",";
    bbs.work("KORVEX.ACX", items + "\r\n");
    ScanRun& r = run("/U");
    load(2, loadAcceptedExtensions);
    EXPECT_EQ(r.context.lists.acceptedExtensions.size(), 20u);
    EXPECT_EQ(r.context.lists.acceptedExtensions.back(), "X20");
    EXPECT_EQ(r.activityLog(), "12-21-1993 07:05:09 Situation 9 encountered in process 2\r\nKORVEX.ACX    \r\n");
}

TEST_F(Lists, ExcludedFileNamesAndExclusionListAreUpperCaseLinesUpToTheirCapacity) {
    std::vector<std::string> names = numbered("Name ", 55, 5);
    // Only the case changes: blanks at both ends are part of the name and stay.
    names[0] = "  mixed Case ";
    bbs.workLines("KORVEX.TTX", names);
    bbs.workLines("KORVEX.XCL", numbered("Caller ", 25, 3));
    ScanRun& r = run();
    load(2, loadExcludedFileNames);
    load(5, loadExclusionList);
    const ReferenceLists& lists = r.context.lists;
    ASSERT_EQ(lists.excludedFileNames.size(), 50u);
    EXPECT_EQ(lists.excludedFileNames[0], "  MIXED CASE ");
    // Entry 49 is NAME 50, so the blank lines in between took up no places.
    EXPECT_EQ(lists.excludedFileNames[49], "NAME 50");
    EXPECT_EQ(r.context.trap.currentFile1, "KORVEX.TTX");
    ASSERT_EQ(lists.exclusionList.size(), 20u);
    EXPECT_EQ(lists.exclusionList[19], "CALLER 20");
    // This loader names its file in the second slot, so KORVEX.TTX from the step before stays in
    // the first.
    EXPECT_EQ(r.context.trap.currentFile2, "KORVEX.XCL");
}

TEST_F(Lists, WithAExclusionListIsNotOpened) {
    bbs.workLines("KORVEX.XCL", {"Mary"});
    ScanRun& r = run("/a");
    load(5, loadExclusionList);
    EXPECT_TRUE(r.context.lists.exclusionList.empty());
    // The slot is still empty, which shows that the loader stopped before it named the file.
    EXPECT_EQ(r.context.trap.currentFile2, "");
}

TEST_F(Lists, DoorNamesFollowTheConfiguredTallyItems) {
    // The first line is a header and gives no door. The name is the second field, where quotes
    // protect a comma and blanks outside them are dropped.
    bbs.bbs("NWORK/DOORS.MNU", "1 9 14 15\r\nL,Legend of the Red Dragon,C:\\DOORS\\LORD.BAT,10\r\n"
                               "T, \"Trade Wars, 2002\" ,C:\\DOORS\\TW.BAT,20\r\n");
    ScanRun& r = run();
    load(3, loadDoorMenu);
    EXPECT_EQ(r.context.config.tallyItems,
              (std::vector<std::string>{"Chat", "Legend of the Red Dragon", "Trade Wars, 2002"}));
    EXPECT_EQ(r.context.trap.currentFile1, "DOORS.MNU");

    bbs.bbs("NWORK/DOORS.MNU", "1 9 14 15\r\n");
    // A new run is needed because the first load added its doors to the tally items of its own
    // context.
    ScanRun& headerOnly = run();
    load(3, loadDoorMenu);
    EXPECT_EQ(headerOnly.context.config.tallyItems, (std::vector<std::string>{"Chat"}));
}

TEST_F(Lists, WithoutDoorMenuNothingIsTallied) {
    ScanRun& r = run();
    load(3, loadDoorMenu);
    // Even the configured "Chat" goes when the menu is missing, whereas a menu with only a header
    // keeps it.
    EXPECT_TRUE(r.context.config.tallyItems.empty());
    ASSERT_EQ(r.console.lines.size(), 2u);
    EXPECT_EQ(r.console.lines[0].text, "There is no DOORS.MNU file!");
    EXPECT_EQ(r.console.lines[0].colour, colour::red);
    EXPECT_EQ(r.console.lines[1].text, "C:\\BBS\\NWORK\\DOORS.MNU is " + bbs.tree.path("drive-c/BBS/NWORK/DOORS.MNU").string() +
                                           " (drive C: mapped to " + bbs.tree.path("drive-c").string() + "); there is no " +
                                           bbs.tree.path("drive-c/BBS/NWORK").string());
    EXPECT_FALSE(bbs.workExists("KORVEX.LOG"));
}

TEST_F(Lists, TallyItemBeyondOneHundredFiftyIsAnError) {
    bbs.doors({"Door A", "Door B"});
    // 149 items and two doors make 151: Door A takes the last place and Door B raises the error.
    ScanRun& r = run("", numbered("Item ", 149));
    load(3, loadDoorMenu);
    EXPECT_EQ(r.context.config.tallyItems.size(), 150u);
    EXPECT_EQ(r.context.config.tallyItems.back(), "Door A");
    EXPECT_EQ(r.activityLog(), "12-21-1993 07:05:09 Situation 9 encountered in process 3\r\nDOORS.MNU     \r\n");
}

}  // namespace
}  // namespace korvex::test
