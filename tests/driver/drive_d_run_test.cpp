// "/Z" through the whole utility: file-area paths on D: are read as \D\ on
// the current drive, for the listing a download is recorded in as well as for
// the upload folder and its listing.
#include <gtest/gtest.h>

#include "driver/e2e_tree.h"

namespace korvex {
namespace {

using namespace e2e;
using test::crlfLines;

// Drive C: is the folder "c" and holds the work folder C:\KORVEX, so "\" is
// the root of drive C:.
TEST(DriveDRun, PathsOnDriveDAreFoundUnderTheRootOfTheCurrentDrive) {
    test::TempTree tree;
    tree.writeLines("c/KORVEX/KORVEX.CFG", {"Test BBS", "C:\\BBS", "no", "LAST", "TALLY", "NEW", "TOP", "HOURS",
                                            "NONE", "NONE", "NONE"});
    tree.writeLines("c/BBS/NWORK/DOORS.MNU", {"header"});
    tree.write("c/BBS/DISPLAY/README.TXT", "bulletins");
    tree.write("c/BBS/MWORK/FAREA.DAT", areaFile({{"D:\\UP", "D:\\FILES\\X.LST", "D:\\UP\\UP.LST", ""}}));
    tree.write("c/D/FILES/X.LST", entry("X.ZIP", "400", "12-01-93", "Ex"));
    tree.write("c/D/UP/NEW.ZIP", "new\n");
    tree.write("c/D/UP/UP.LST", entry("NEW.ZIP", "999", "12-21-93", "Brand new") + more("Second line"));
    seenCallThen(tree, "c/KORVEX", "c/BBS/MWORK/CALLERS.LOG", {"****************************************",
                                                               "Ann Lee Logged on at 12-21-93 09:00, at 14400 baud",
                                                               "    Downloaded file: X.ZIP        (Zmodem)",
                                                               "    Uploaded file: NEW.ZIP",
                                                               "Ann Lee Logged off at 12-21-93 09:30"});
    installFakePrograms(tree);

    test::InProcessRun korvex;
    korvex.drives = {{'C', tree.path("c").string()}};
    korvex.programFolders = {tree.path("bin").string()};
    ASSERT_EQ(korvex.run(tree.path("c/KORVEX"), {"/Z", "/U"}), 0);

    // The backslash after the colon stays: D:\FILES becomes \D\\FILES.
    EXPECT_EQ(shown(korvex.console),
              (Lines{"2 " + fit("Ann Lee", 21) + " Logged on at 12-21-93 09:00 14400",
                     "2 Download:      X.ZIP         by Ann Lee  From \\D\\\\FILES\\X.LST",
                     "2 Upload:        " + fit("NEW.ZIP", 14) + "by Ann Lee ", "2 Logged off at 09:30",
                     "5 NEW.ZIP Passed Intregrity Check!", "5 NEW.ZIP Passed Virus Check!",
                     "6 Adding DESC.SDI file to archive!"}));
    EXPECT_EQ(tree.read("c/D/FILES/X.LST"), entry("X.ZIP", "400", "12-01-93", "Ex") + counter("1", "12-21-1993"));
    // An upload of the board's own type is not repacked; its description
    // goes into the archive and its entry gets the size of the file then.
    EXPECT_EQ(tree.read("c/D/UP/UP.LST"),
              entry("NEW.ZIP", std::to_string(tree.read("c/D/UP/NEW.ZIP").size()), "12-21-93", "Brand new") +
                  more("Second line"));
    EXPECT_EQ(tree.read("c/D/UP/NEW.ZIP"),
              "new\n[DESC.SDI]\n" + fit("Brand new", 40) + "\r\n" + fit("Second line", 40) + "\r\n");
    EXPECT_EQ(folderOf(tree, "c/D/FILES"), Lines{"X.LST"});
    EXPECT_EQ(folderOf(tree, "c/D/UP"), (Lines{"NEW.ZIP", "UP.LST"}));
    EXPECT_EQ(test::loggedLines(tree, "c/KORVEX/KORVEX.LOG"), "");
    EXPECT_FALSE(tree.exists("c/KORVEX/UPCHK.DAT"));
    EXPECT_FALSE(tree.exists("c/KORVEX/$TMP"));
}

}  // namespace
}  // namespace korvex
