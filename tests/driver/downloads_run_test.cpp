// Downloads through the whole utility: a first run with "/D" over the whole
// log, then a nightly run over the lines added since. The listings, the top
// tables, the bulletin and the reports are compared byte for byte.
#include <algorithm>

#include <gtest/gtest.h>

#include "driver/e2e_tree.h"

namespace korvex {
namespace {

using namespace e2e;
using test::crlfLines;


// Drive C: holds the board C:\BBS with two file areas: GAMES (with an index
// file) and UTILS (listing only).
class DownloadsRun : public ::testing::Test {
protected:
    void SetUp() override {
        tree.writeLines("work/KORVEX.CFG", {"Test BBS", "C:\\BBS", "no", "LAST", "TALLY", "NEW", "TOP", "HOURS",
                                            "NONE", "NONE", "NONE"});
        tree.writeLines("work/KORVEX.CHK", {"QUAKE", "DOOM"});
        tree.writeLines("c/BBS/NWORK/DOORS.MNU", {"header"});
        tree.write("c/BBS/DISPLAY/README.TXT", "bulletins");
        tree.write("c/BBS/SYSDAT1.DAT", hostData("Hank Brovik", "ZIP"));
        tree.write("c/BBS/MWORK/USERS.DAT", user("Ann Lee", "Boston, MA") + user("Dan Fox", "Springfield, IL"));
        tree.write("c/BBS/MWORK/FAREA.DAT",
                   areaFile({{"C:\\BBS\\UP", games, "C:\\BBS\\UP\\UPLOAD.LST", "C:\\BBS\\FILES\\GAMES.IDX"},
                             {"", utils, "", ""}}));
        tree.write("c/BBS/FILES/GAMES.IDX", "WOLF3D.ZIP DOOM.ZIP GAME.ZIP\r\n");
        tree.write("c/BBS/FILES/GAMES.LST",
                   entry("WOLF3D.ZIP", "700502", "05-05-92", "Wolfenstein 3-D shareware episode") +
                       more("Id Software first person shooter") +
                       entry("DOOM.ZIP", "2393061", "12-10-93", "Doom shareware") + counter("41", "12-01-1993") +
                       entry("GAME.ZIP", "12345", "11-11-93", "Some game"));
        tree.write("c/BBS/FILES/UTILS.LST", entry("PKZ204G.EXE", "202574", "02-01-93", "PKZIP 2.04g archiver") +
                                                uploadedBy("Phil Katz") +
                                                entry("ARJ241A.EXE", "230000", "03-01-93", "ARJ 2.41a archiver"));
        tree.writeLines("c/BBS/MWORK/CALLERS.LOG", firstEvening);
    }

    int run(const std::vector<std::string>& switches, const std::string& today = "12-21-1993") {
        test::InProcessRun korvex;
        korvex.drives = {{'C', tree.path("c").string()}};
        korvex.clock.today = today;
        int code = korvex.run(tree.path("work"), switches);
        console = shown(korvex.console);
        return code;
    }

    std::string firstWorkLine() const { return linesOf(tree.read("work/KORVEX.WRK")).at(0); }
    std::string logLength() const { return " " + std::to_string(tree.read("c/BBS/MWORK/CALLERS.LOG").size()) + " "; }

    const Lines firstEvening = {
        "****************************************",
        "Ann Lee Logged on at 12-20-93 14:05, at 2400 baud",
        "    Selected File Menu",
        "    Downloaded file: WOLF3D.ZIP   (Zmodem)",
        "    Downloaded file: DOOM.ZIP     (Zmodem)",
        "Ann Lee Logged off at 12-20-93 14:30",
        "****************************************",
        "Bob Ray Logged on at 12-20-93 15:10, at 9600 baud",
        "    Downloaded file: GAME.ARJ     (Zmodem)",
        "    Downloaded file: PKZ204G.EXE  (Zmodem)",
        "    Downloaded file: NOWHERE.ZIP  (Zmodem)",
        "    Downloaded file: DOOM.ZIP     (Zmodem)",
        "Bob Ray Logged off at 12-20-93 15:20",
        "****************************************",
        "Cy Dee Logged on at 12-20-93 16:00, at 14400 baud",
        "    Uploaded file: NEWGAME.ZIP",
        "Cy Dee Logged off at 12-20-93 16:05",
    };
    const Lines secondEvening = {
        "****************************************",
        "Dan Fox Logged on at 12-21-93 09:00, at 14400 baud",
        "    Downloaded file: DOOM.ZIP     (Zmodem)",
        "    Downloaded file: WOLF3D.ZIP   (Zmodem)",
        "    Downloaded file: GAME.ARJ     (Zmodem)",
        "Dan Fox Logged off at 12-21-93 09:10",
    };

    test::TempTree tree;
    Lines console;
};

// One body line of the TOP 15 bulletin, plain form.
std::string topRow(const std::string& uploader, const std::string& uploads, const std::string& downloader,
                   const std::string& downloads, const std::string& file, const std::string& fileCount) {
    return bar + " " + fit(uploader, 20) + fit(" " + uploads, 7) + fit(downloader, 20) + fit(" " + downloads, 7) +
           fit(file, 14) + fit(" " + fileCount, 4) + "  " + bar;
}

TEST_F(DownloadsRun, AWholeLogRunWithDThenANightlyRunCountInTheListingsAndTheTopTables) {
    ASSERT_EQ(run({"/D"}), 0);

    // WOLF3D.ZIP gets its first counter line after its description, DOOM.ZIP
    // counts 41 on to 43, and GAME.ARJ, listed nowhere, is found as GAME.ZIP
    // (the board's archive type), the last entry, whose counter goes at the end.
    EXPECT_EQ(tree.read("c/BBS/FILES/GAMES.LST"),
              entry("WOLF3D.ZIP", "700502", "05-05-92", "Wolfenstein 3-D shareware episode") +
                  more("Id Software first person shooter") + counter("1", "12-21-1993") +
                  entry("DOOM.ZIP", "2393061", "12-10-93", "Doom shareware") + counter("43", "12-21-1993") +
                  entry("GAME.ZIP", "12345", "11-11-93", "Some game") + counter("1", "12-21-1993"));
    // An uploader line ends the description too.
    EXPECT_EQ(tree.read("c/BBS/FILES/UTILS.LST"),
              entry("PKZ204G.EXE", "202574", "02-01-93", "PKZIP 2.04g archiver") + counter("1", "12-21-1993") +
                  uploadedBy("Phil Katz") + entry("ARJ241A.EXE", "230000", "03-01-93", "ARJ 2.41a archiver"));
    EXPECT_FALSE(tree.exists("c/BBS/FILES/GAMES.BAK"));
    EXPECT_FALSE(tree.exists("c/BBS/FILES/UTILS.BAK"));

    // On a fresh start a file in no area is still counted.
    EXPECT_EQ(tree.read("work/KORVEX.FIL"), crlfLines({"DOOM.ZIP, 2 ", "WOLF3D.ZIP, 1 ", "GAME.ZIP, 1 ",
                                                       "NOWHERE.ZIP, 1 ", "PKZ204G.EXE, 1 "}));
    EXPECT_EQ(tree.read("work/KORVEX.DLD"), crlfLines({"Bob Ray, 4 ", "Ann Lee, 2 "}));
    EXPECT_EQ(tree.read("work/KORVEX.UPL"), crlfLines({"Cy Dee, 1 "}));
    EXPECT_EQ(tree.read("c/BBS/UPLOAD.DAT"),
              crlfLines({fit("NEWGAME.ZIP", 15) + " by " + fit("Cy Dee", 21) + " 12-20-93 16:00"}));
    EXPECT_EQ(test::loggedLines(tree, "work/KORVEX.LOG"), crlfLines({"12-21-1993 07:05:09 NOWHERE.ZIP Was not found in any area!"}));
    // Watched files are reported only by nightly runs.
    EXPECT_FALSE(tree.exists("work/FILECHK.DAT"));
    EXPECT_EQ(firstWorkLine(), logLength());

    const std::string from = " From " + games;
    EXPECT_EQ(console, (Lines{"2 Download:      WOLF3D.ZIP    by Ann Lee " + from,
                              "2 Download:      DOOM.ZIP      by Ann Lee " + from,
                              "2 Download:      GAME.ZIP      by Bob Ray " + from,
                              "2 Download:      PKZ204G.EXE   by Bob Ray  From " + utils,
                              "4 07:05:09 No file area listing was found for NOWHERE.ZIP",
                              "2 Download:      DOOM.ZIP      by Bob Ray " + from,
                              "2 Upload:        NEWGAME.ZIP   by Cy Dee "}));

    Lines top = {"@CLS@@MOREOFF@",
                 topBorder(),
                 framed(centred("Test BBS TOP 15 List ")),
                 separator(),
                 framed("      Uploads                   Downloads                   Files "),
                 separator(),
                 topRow("Cy Dee", "1", "Bob Ray", "4", "DOOM.ZIP", "2"),
                 topRow("", "0", "Ann Lee", "2", "WOLF3D.ZIP", "1"),
                 topRow("", "0", "", "0", "GAME.ZIP", "1"),
                 topRow("", "0", "", "0", "NOWHERE.ZIP", "1"),
                 topRow("", "0", "", "0", "PKZ204G.EXE", "1")};
    for (int i = 6; i <= 15; ++i) top.push_back(topRow("", "0", "", "0", "", "0"));
    top.push_back(plainClosing());
    top.push_back("@MOREON@@MORE@");
    EXPECT_EQ(tree.read("c/BBS/DISPLAY/TOP.BBS"), crlfLines(top));
    EXPECT_TRUE(tree.exists("c/BBS/DISPLAY/TOP.ANS"));

    tree.write("c/BBS/MWORK/CALLERS.LOG", tree.read("c/BBS/MWORK/CALLERS.LOG") + crlfLines(secondEvening));
    std::string uploads = tree.read("c/BBS/UPLOAD.DAT");
    ASSERT_EQ(run({"/M"}, "12-22-1993"), 0);

    // Counters grow with the new date; "/M" adds the sysop's line after each
    // counter that has none after it.
    EXPECT_EQ(tree.read("c/BBS/FILES/GAMES.LST"),
              entry("WOLF3D.ZIP", "700502", "05-05-92", "Wolfenstein 3-D shareware episode") +
                  more("Id Software first person shooter") + counter("2", "12-22-1993") +
                  uploadedBy("Hank Brovik") + entry("DOOM.ZIP", "2393061", "12-10-93", "Doom shareware") +
                  counter("44", "12-22-1993") + uploadedBy("Hank Brovik") +
                  entry("GAME.ZIP", "12345", "11-11-93", "Some game") + counter("1", "12-21-1993"));
    EXPECT_EQ(tree.read("work/FILECHK.DAT"),
              crlfLines({fit("DOOM.ZIP", 15) + "by " + fit("Dan Fox", 21) + "From " + fit("Springfield, IL", 21) +
                         "12-21-93 09:00"}));
    // A nightly run neither retries another archive type nor counts a file
    // that it cannot find.
    EXPECT_EQ(tree.read("work/KORVEX.FIL"), crlfLines({"DOOM.ZIP, 3 ", "WOLF3D.ZIP, 2 ", "PKZ204G.EXE, 1 ",
                                                       "NOWHERE.ZIP, 1 ", "GAME.ZIP, 1 "}));
    EXPECT_EQ(tree.read("work/KORVEX.DLD"), crlfLines({"Bob Ray, 4 ", "Dan Fox, 2 ", "Ann Lee, 2 "}));
    EXPECT_EQ(tree.read("work/KORVEX.UPL"), crlfLines({"Cy Dee, 1 "}));
    EXPECT_EQ(tree.read("c/BBS/UPLOAD.DAT"), uploads);
    EXPECT_EQ(test::loggedLines(tree, "work/KORVEX.LOG"), crlfLines({"12-21-1993 07:05:09 NOWHERE.ZIP Was not found in any area!",
                                                       "12-22-1993 07:05:09 GAME.ARJ Was not found in any area!"}));
    EXPECT_EQ(firstWorkLine(), logLength());
    EXPECT_EQ(console, (Lines{"2 " + fit("Dan Fox", 21) + " Logged on at 12-21-93 09:00 14400",
                              "2 Download:      DOOM.ZIP      by Dan Fox " + from,
                              "2 Download:      WOLF3D.ZIP    by Dan Fox " + from,
                              "4 07:05:09 No file area listing was found for GAME.ARJ",
                              "2 Logged off at 09:10"}));
}


// A nightly run over three FAREA.DAT records of which the second is flagged
// and not taken, so the third is area 2, the area that KORVEX.AFX excludes.
// The empty line of KORVEX.CHK watches every file; there is no USERS.DAT.
TEST(DownloadExclusions, ExcludedAreasAndNamesStayOutOfTheTopTablesButTheirListingsCount) {
    test::TempTree tree;
    tree.writeLines("work/KORVEX.CFG", {"Test BBS", "C:\\BBS", "no", "LAST", "TALLY", "NEW", "TOP", "HOURS", "NONE",
                                        "NONE", "NONE"});
    tree.writeLines("work/KORVEX.AFX", {"2"});
    tree.writeLines("work/KORVEX.TTX", {"demo"});
    tree.writeLines("work/KORVEX.CHK", {"QUAKE", ""});
    tree.writeLines("c/BBS/NWORK/DOORS.MNU", {"header"});
    tree.write("c/BBS/DISPLAY/README.TXT", "bulletins");
    Area flagged{"", "C:\\BBS\\B.LST", "", ""};
    flagged.flag = 1;
    tree.write("c/BBS/MWORK/FAREA.DAT",
               areaFile({{"", "C:\\BBS\\A.LST", "", ""}, flagged, {"", "C:\\BBS\\C.LST", "", ""}}));
    const std::string a = entry("DEMO1.ZIP", "100", "12-01-93", "A demo") + entry("Z.ZIP", "200", "12-01-93", "Zed");
    const std::string b = entry("Y.ZIP", "300", "12-01-93", "Why");
    tree.write("c/BBS/A.LST", a);
    tree.write("c/BBS/B.LST", b);
    tree.write("c/BBS/C.LST", entry("X.ZIP", "400", "12-01-93", "Ex"));
    seenCallThen(tree, "work", "c/BBS/MWORK/CALLERS.LOG", {"****************************************",
                                                           "Ann Lee Logged on at 12-21-93 09:00, at 14400 baud",
                                                           "    Downloaded file: X.ZIP        (Zmodem)",
                                                           "    Downloaded file: DEMO1.ZIP    (Zmodem)",
                                                           "    Downloaded file: Y.ZIP        (Zmodem)",
                                                           "    Downloaded file: Z.ZIP        (Zmodem)",
                                                           "Ann Lee Logged off at 12-21-93 09:30"});

    test::InProcessRun korvex;
    korvex.drives = {{'C', tree.path("c").string()}};
    ASSERT_EQ(korvex.run(tree.path("work"), {}), 0);

    const std::string noUsers = "4 No USERS.DAT file found!\a";
    EXPECT_EQ(shown(korvex.console),
              (Lines{"2 " + fit("Ann Lee", 21) + " Logged on at 12-21-93 09:00 14400",
                     "2 Download:      X.ZIP         by Ann Lee  From C:\\BBS\\C.LST", noUsers,
                     "4 C:\\BBS\\MWORK\\USERS.DAT is " + tree.path("c/BBS/MWORK/USERS.DAT").string() + " (drive C: mapped to " +
                         tree.path("c").string() + "); there is no " + tree.path("c/BBS/MWORK/USERS.DAT").string(),
                     "5 Download: X.ZIP excluded from Top 15 list!",
                     "2 Download:      DEMO1.ZIP     by Ann Lee  From C:\\BBS\\A.LST", noUsers,
                     "5 Download: DEMO1.ZIP excluded from Top 15 list!",
                     "2 Download:      Z.ZIP         by Ann Lee  From C:\\BBS\\A.LST", noUsers,
                     "2 Logged off at 09:30"}));
    const std::string caller = "by " + fit("Ann Lee", 21) + "From " + blanks(21) + "12-21-93 09:00";
    EXPECT_EQ(tree.read("work/FILECHK.DAT"),
              crlfLines({fit("X.ZIP", 15) + caller, fit("DEMO1.ZIP", 15) + caller, fit("Z.ZIP", 15) + caller}));
    EXPECT_EQ(tree.read("work/KORVEX.FIL"), crlfLines({"Z.ZIP, 1 "}));
    EXPECT_EQ(tree.read("work/KORVEX.DLD"), crlfLines({"Ann Lee, 1 "}));
    EXPECT_EQ(tree.read("c/BBS/A.LST"), entry("DEMO1.ZIP", "100", "12-01-93", "A demo") + counter("1", "12-21-1993") +
                                            entry("Z.ZIP", "200", "12-01-93", "Zed") + counter("1", "12-21-1993"));
    EXPECT_EQ(tree.read("c/BBS/B.LST"), b);
    EXPECT_EQ(tree.read("c/BBS/C.LST"), entry("X.ZIP", "400", "12-01-93", "Ex") + counter("1", "12-21-1993"));
    // With exclusions in force a file found nowhere (Y.ZIP) is not reported.
    EXPECT_EQ(test::loggedLines(tree, "work/KORVEX.LOG"), "");
}

// A saved top-table line with text for its count is a failure of the load
// in process 6: logged with the caller log and the table as file labels, and
// left out; the table is saved again without it.
TEST(DownloadTables, ABadLineOfASavedTableIsLoggedAndLeftOut) {
    test::TempTree tree;
    plainBoard(tree);
    tree.write("bbs/MWORK/FAREA.DAT", "");
    tree.writeLines("work/KORVEX.DLD", {"Bob Ray, 4 ", "Ann Lee, lots", "Cy Dee, 2 "});
    seenCallThen(tree, "work", "bbs/MWORK/CALLERS.LOG", {"****************************************",
                                                         "Dan Fox Logged on at 12-21-93 09:00, at 14400 baud",
                                                         "    Downloaded file: NOWHERE.ZIP  (Zmodem)",
                                                         "Dan Fox Logged off at 12-21-93 09:30"});

    test::InProcessRun korvex;
    ASSERT_EQ(korvex.run(tree.path("work"), {}), 0);

    EXPECT_EQ(test::loggedLines(tree, "work/KORVEX.LOG"), crlfLines({"12-21-1993 07:05:09 Situation 13 encountered in process 6",
                                                       "CALLERS.LOG   KORVEX.DLD",
                                                       "12-21-1993 07:05:09 NOWHERE.ZIP Was not found in any area!"}));
    EXPECT_EQ(shown(korvex.console), (Lines{"4 07:05:09 Situation 13 encountered in process 6\a",
                                            "4 CALLERS.LOG   KORVEX.DLD",
                                            "2 " + fit("Dan Fox", 21) + " Logged on at 12-21-93 09:00 14400",
                                            "4 07:05:09 No file area listing was found for NOWHERE.ZIP",
                                            "2 Logged off at 09:30"}));
    // A nightly run does not count a file it cannot find.
    EXPECT_EQ(tree.read("work/KORVEX.DLD"), crlfLines({"Bob Ray, 4 ", "Cy Dee, 2 "}));
    EXPECT_FALSE(tree.exists("work/KORVEX.FIL"));
}

// Ctrl-C after two downloads of the night were shown: the listings are
// rewritten only after the scan, so they stay as they were, and the next run
// counts each download of the night once.
TEST_F(DownloadsRun, CtrlCDuringTheScanLeavesTheListingsForTheNextRun) {
    ASSERT_EQ(run({"/D"}), 0);
    tree.write("c/BBS/MWORK/CALLERS.LOG", tree.read("c/BBS/MWORK/CALLERS.LOG") + crlfLines(secondEvening));
    std::string before = tree.read("c/BBS/FILES/GAMES.LST");

    test::InProcessRun stopped;
    stopped.drives = {{'C', tree.path("c").string()}};
    stopped.keyboard.keys = [](int poll) { return poll == 5 ? 3 : -1; };
    ASSERT_EQ(stopped.run(tree.path("work"), {}), 0);
    Lines shownBeforeStop = shown(stopped.console);
    ASSERT_EQ(std::count_if(shownBeforeStop.begin(), shownBeforeStop.end(),
                            [](const std::string& line) { return line.find("Download:") != std::string::npos; }),
              2);
    EXPECT_EQ(tree.read("c/BBS/FILES/GAMES.LST"), before);

    ASSERT_EQ(run({}, "12-22-1993"), 0);
    EXPECT_EQ(tree.read("c/BBS/FILES/GAMES.LST"),
              entry("WOLF3D.ZIP", "700502", "05-05-92", "Wolfenstein 3-D shareware episode") +
                  more("Id Software first person shooter") + counter("2", "12-22-1993") +
                  entry("DOOM.ZIP", "2393061", "12-10-93", "Doom shareware") + counter("44", "12-22-1993") +
                  entry("GAME.ZIP", "12345", "11-11-93", "Some game") + counter("1", "12-21-1993"));
}

// A first run without "/D" or "/U" knows no file area: every download is
// counted under the name the log gives (the retry under the board's archive
// type finds nothing, so that name is not taken), and nothing is reported or
// edited.
TEST(DownloadTables, AFirstRunWithoutFileAreasCountsEveryDownloadUnderItsOwnName) {
    test::TempTree tree;
    plainBoard(tree);
    tree.writeLines("bbs/MWORK/CALLERS.LOG", {"****************************************",
                                              "Ann Lee Logged on at 12-20-93 14:05, at 2400 baud",
                                              "    Downloaded file: PKZ204G.EXE  (Zmodem)",
                                              "    Downloaded file: GAME.ZIP     (Zmodem)",
                                              "    Downloaded file: README       (Zmodem)",
                                              "Ann Lee Logged off at 12-20-93 14:30"});

    test::InProcessRun korvex;
    ASSERT_EQ(korvex.run(tree.path("work"), {}), 0);

    EXPECT_EQ(tree.read("work/KORVEX.FIL"), crlfLines({"PKZ204G.EXE, 1 ", "GAME.ZIP, 1 ", "README, 1 "}));
    EXPECT_EQ(tree.read("work/KORVEX.DLD"), crlfLines({"Ann Lee, 3 "}));
    EXPECT_TRUE(korvex.console.lines.empty());
    EXPECT_EQ(test::loggedLines(tree, "work/KORVEX.LOG"), "");
}

}  // namespace
}  // namespace korvex
