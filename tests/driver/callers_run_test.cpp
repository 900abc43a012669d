// Callers through the whole utility: names taken from the user file with
// "/R", the exclusion list with and without "/A", and the exit code after a
// dropped carrier.
#include <gtest/gtest.h>

#include "driver/e2e_tree.h"

namespace korvex {
namespace {

using namespace e2e;
using test::crlfLines;

// Takes callers through complete runs on a small board, some in process and some with the built
// binary, and compares saved statistics, listings and console text with exact expected content.
// The fixture writes the configuration, the door menu and a display folder; each test adds the
// caller log and whatever its switches need. Tests that run twice keep the same tree, so the
// second run works on what the first one saved in the work folder.
const std::string check(1, static_cast<char>(0xFB));
const std::string stars = "****************************************";

// The position of each entry gives its meaning. The home is a host path here, so no drive map is
// needed, and LAST, TALLY and TOP return as file names in DISPLAY. A tally item can be appended as
// a twelfth line.
Lines configuration(const std::string& home) {
    return {"Test BBS", home, "no", "LAST", "TALLY", "NEW", "TOP", "HOURS", "NONE", "NONE", "NONE"};
}

class CallersRun : public ::testing::Test {
protected:
    CallersRun() {
        tree.writeLines("work/KORVEX.CFG", configuration(tree.path("bbs").string()));
        // The first line of the menu is a header, so this board has no doors until a test adds
        // lines below it.
        tree.writeLines("bbs/NWORK/DOORS.MNU", {"header"});
        tree.write("bbs/DISPLAY/README.TXT", "bulletins");
    }
    // Each call builds a new InProcessRun, so only the files in the tree carry over from one run
    // to the next. The console lines replace those of the previous run.
    int run(const std::vector<std::string>& switches) {
        test::InProcessRun korvex;
        int code = korvex.run(tree.path("work"), switches);
        console = shown(korvex.console);
        return code;
    }
    test::TempTree tree;
    Lines console;
};

// ANNIE is Ann Lee's second name in the user file; Bob Ray is found under his
// own name; Stranger is in no record, so his logon is rejected and the lines
// after it belong to no call, not even to the call that it closed.
TEST_F(CallersRun, WithRTheUserFileNamesTheCallersAndAnUnknownCallerIsLeftOut) {
    tree.write("bbs/MWORK/USERS.DAT", user("Ann Lee", "Boston, MA", "ANNIE") + user("Bob Ray", "Dallas, TX"));
    // ANNIE has no logoff line: her call is closed by Stranger's logon, which is why her logoff
    // time is expected as dots.
    tree.writeLines("bbs/MWORK/CALLERS.LOG", {stars,
                                              "ANNIE Logged on at 12-20-93 14:05, at 2400 baud",
                                              "    NEW USER Added",
                                              "    Entered message",
                                              "Stranger Logged on at 12-20-93 15:10, at 9600 baud",
                                              "    NEW USER Added",
                                              "    Entered message",
                                              "Stranger Logged off at 12-20-93 15:20",
                                              stars,
                                              "Bob Ray Logged on at 12-20-93 16:00, at 14400 baud",
                                              "    Entered message",
                                              "Bob Ray Logged off at 12-20-93 16:05"});
    ASSERT_EQ(run({"/R"}), 0);

    // The name comes from the user file, not from the log, and Stranger's own new user line leaves
    // no trace.
    EXPECT_EQ(console, (Lines{"2 New User: " + fit("Ann Lee", 19) + fit("Boston, MA", 23)}));
    const std::string length = std::to_string(tree.read("bbs/MWORK/CALLERS.LOG").size());
    // The first line is the position reached, here the full length of the log. Then come eleven
    // lines for each call, the latest call first: name, logon, speed, logoff and marks. The fifth
    // holds the check character for a new user, the eighth the messages entered. Ann Lee has 1
    // there, not 2, because the message after Stranger's logon is not credited to her.
    EXPECT_EQ(tree.read("work/KORVEX.WRK"),
              crlfLines({" " + length + " ",
                         "Bob Ray ", "12-20-93 16:00", "14400", "16:05", "", "", "", "1", "", "", "",
                         "Ann Lee", "12-20-93 14:05", "2400", ".....", check, "", "", "1", "", "", ""}));
    EXPECT_EQ(tree.read("work/KORVEX.GUY"),
              crlfLines({"   " + fit("Ann Lee", 20) + fit("Boston, MA", 23) + "12-20-93" + blanks(10) +
                         fit("2400", 8)}));
    // The hours are filled in before the total goes to the front, since that insertion shifts each
    // hour by one place. Hour 15 stays at 0 and the total is 2, because Stranger's rejected logon
    // at 15:10 is not counted.
    Lines hours(24, " 0 ");
    hours[14] = " 1 ";
    hours[16] = " 1 ";
    hours.insert(hours.begin(), " 2 ");
    EXPECT_EQ(tree.read("work/KORVEX.TIM"), crlfLines(hours));
}

// John Smith matches the exclusion entry SMITH: his download still counts in
// the listing, but neither he nor his files reach the top tables or the last
// callers. "/A" ignores the list; with "/F" the whole log is counted again.
TEST_F(CallersRun, AnExcludedCallerIsLeftOutOfTheStatisticsUnlessAIsGiven) {
    const std::string listing = tree.path("bbs").string() + "/FILES.LST";
    tree.write("bbs/MWORK/FAREA.DAT", areaFile({{"", listing, "", ""}}));
    tree.write("bbs/FILES.LST", entry("FILE.ZIP", "1000", "12-01-93", "A file"));
    // The entry is in lower case and only part of the name, and still has to match John Smith.
    tree.writeLines("work/KORVEX.XCL", {"", "smith"});
    tree.writeLines("bbs/MWORK/CALLERS.LOG", {stars,
                                              "John Smith Logged on at 12-20-93 14:05, at 2400 baud",
                                              "    Downloaded file: FILE.ZIP     (Zmodem)",
                                              "    Uploaded file: MINE.ZIP",
                                              "John Smith Logged off at 12-20-93 14:30",
                                              stars,
                                              "Ann Lee Logged on at 12-20-93 15:10, at 9600 baud",
                                              "    Downloaded file: FILE.ZIP     (Zmodem)",
                                              "Ann Lee Logged off at 12-20-93 15:20"});
    const std::string length = " " + std::to_string(tree.read("bbs/MWORK/CALLERS.LOG").size()) + " ";
    // In both records the sixth line counts downloads and the seventh uploads.
    const Lines ann = {"Ann Lee ", "12-20-93 15:10", "9600", "15:20", "", "1", "", "", "", "", ""};
    const Lines john = {"John Smith ", "12-20-93 14:05", "2400", "14:30", "", "1", "1", "", "", "", ""};
    const std::string upload = fit("MINE.ZIP", 15) + " by " + fit("John Smith", 21) + " 12-20-93 14:05";

    ASSERT_EQ(run({"/D"}), 0);
    Lines wrk = {length};
    wrk.insert(wrk.end(), ann.begin(), ann.end());
    EXPECT_EQ(tree.read("work/KORVEX.WRK"), crlfLines(wrk));
    // Both downloads count in the listing, the excluded caller's too. The date beside the counter
    // is that of the run, not that of the calls, which were made on 12-20-93.
    EXPECT_EQ(tree.read("bbs/FILES.LST"), entry("FILE.ZIP", "1000", "12-01-93", "A file") + counter("2", "12-21-1993"));
    EXPECT_EQ(tree.read("work/KORVEX.FIL"), crlfLines({"FILE.ZIP, 1 "}));
    EXPECT_EQ(tree.read("work/KORVEX.DLD"), crlfLines({"Ann Lee, 1 "}));
    // The only upload is by the excluded caller, so no upload totals are saved. TOP.BBS appears
    // only after the second run, where his calls count.
    EXPECT_FALSE(tree.exists("work/KORVEX.UPL"));
    EXPECT_FALSE(tree.exists("bbs/DISPLAY/TOP.BBS"));
    // The upload record is not subject to the exclusion list, and neither are the console lines
    // below.
    EXPECT_EQ(tree.read("bbs/UPLOAD.DAT"), crlfLines({upload}));
    const std::string from = "by John Smith  From " + listing;
    EXPECT_EQ(console, (Lines{"2 Download:      FILE.ZIP      " + from, "2 Upload:        MINE.ZIP      by John Smith ",
                              "2 Download:      FILE.ZIP      by Ann Lee  From " + listing}));

    // Counting afresh restarts the statistics but not what is kept outside them. FILE.ZIP gets 2
    // in KORVEX.FIL, not 1 + 2 = 3, while its counter in the listing rises from 2 to 4 and
    // UPLOAD.DAT receives the same upload line again.
    ASSERT_EQ(run({"/F", "/D", "/A"}), 0);
    // John Smith called first, so his record follows Ann Lee's in the order from latest to
    // earliest.
    wrk.insert(wrk.end(), john.begin(), john.end());
    EXPECT_EQ(tree.read("work/KORVEX.WRK"), crlfLines(wrk));
    EXPECT_EQ(tree.read("bbs/FILES.LST"), entry("FILE.ZIP", "1000", "12-01-93", "A file") + counter("4", "12-21-1993"));
    EXPECT_EQ(tree.read("work/KORVEX.FIL"), crlfLines({"FILE.ZIP, 2 "}));
    EXPECT_EQ(tree.read("work/KORVEX.DLD"), crlfLines({"John Smith, 1 ", "Ann Lee, 1 "}));
    EXPECT_EQ(tree.read("work/KORVEX.UPL"), crlfLines({"John Smith, 1 "}));
    EXPECT_TRUE(tree.exists("bbs/DISPLAY/TOP.BBS"));
    EXPECT_EQ(tree.read("bbs/UPLOAD.DAT"), crlfLines({upload, upload}));
}

// Through the built binary: a dropped carrier counts only in a nightly run.
TEST_F(CallersRun, ADroppedCarrierInANightlyRunEndsWithExitCodeOne) {
    // A nightly run stops without this file, but accepts an empty one.
    tree.write("bbs/MWORK/FAREA.DAT", "");
    tree.writeLines("bbs/MWORK/CALLERS.LOG", {stars, "Ann Lee Logged on at 12-20-93 14:05, at 2400 baud",
                                              "    Read bulletin 1", "    Carrier Detected!",
                                              "Ann Lee Logged off at 12-20-93 14:30"});
    const std::string banner = "Brovik's-Utility V3.06\n\n";
    auto first = test::runBinary(tree.path("work"), "");
    EXPECT_EQ(first.exitCode, 0);
    // Nothing follows the banner, although the log already holds a carrier line.
    EXPECT_EQ(first.console, banner);

    // The new call is appended to the old text, so the position saved by the first run still fits.
    // Bob Ray has no logoff line; the separator row ends his call, and dots stand for the time.
    tree.write("bbs/MWORK/CALLERS.LOG",
               tree.read("bbs/MWORK/CALLERS.LOG") +
                   crlfLines({stars, "Bob Ray Logged on at 12-21-93 09:00, at 9600 baud", "    Read bulletin 1",
                              "    Carrier Detected!", stars}));
    auto second = test::runBinary(tree.path("work"), "");
    EXPECT_EQ(second.exitCode, 1);
    EXPECT_EQ(second.console, banner + fit("Bob Ray", 21) +
                                  " Logged on at 12-21-93 09:00 9600\nDropped carrier found!\nLogged off at .....\n");
}

// A board without file areas: the first run scans and writes its bulletins,
// the next one is a nightly run, which needs FAREA.DAT and stops without it.
TEST_F(CallersRun, ANightlyRunWithoutFareaDatStopsBeforeTheScan) {
    tree.writeLines("bbs/MWORK/CALLERS.LOG", {stars, "Ann Lee Logged on at 12-20-93 14:05, at 2400 baud",
                                              "    Read bulletin 1", "Ann Lee Logged off at 12-20-93 14:30"});
    auto first = test::runBinary(tree.path("work"), "");
    EXPECT_EQ(first.exitCode, 0);
    EXPECT_TRUE(tree.exists("bbs/DISPLAY/LAST.BBS"));
    const std::string wrk = tree.read("work/KORVEX.WRK");
    // An empty file would make the later comparison with it meaningless.
    ASSERT_FALSE(wrk.empty());

    tree.write("bbs/MWORK/CALLERS.LOG",
               tree.read("bbs/MWORK/CALLERS.LOG") +
                   crlfLines({stars, "Bob Ray Logged on at 12-21-93 09:00, at 9600 baud", "    Read bulletin 1",
                              "Bob Ray Logged off at 12-21-93 09:30"}));
    auto second = test::runBinary(tree.path("work"), "");
    // This stop ends with code 0 as well, so a caller of the program can tell it from a good run
    // only by the console or the log.
    EXPECT_EQ(second.exitCode, 0);
    const std::string home = tree.path("bbs").string();
    // The home is a host path, so the message mentions no drive map. MWORK exists because the
    // caller log is in it, so the file itself is named as absent.
    const std::string where = home + "\\MWORK\\FAREA.DAT is " + home + "/MWORK/FAREA.DAT; there is no " + home +
                              "/MWORK/FAREA.DAT";
    EXPECT_EQ(second.console, "Brovik's-Utility V3.06\n\nCan NOT find FAREA.DAT! Program terminated!\a\n" + where + "\n");
    // The saved position still lies before Bob Ray's lines, so the stopped run has not marked them
    // as read.
    EXPECT_EQ(tree.read("work/KORVEX.WRK"), wrk);
    const Lines log = linesOf(test::loggedLines(tree, "work/KORVEX.LOG"));
    ASSERT_EQ(log.size(), 2u);
    // The first 19 characters are the time stamp, which changes from run to run.
    EXPECT_EQ(log[0].substr(19), " No FAREA.DAT found! Program terminated!");
    EXPECT_EQ(log[1].substr(19), " " + where);
}

// The tally counts of the configuration's item and the doors survive a run;
// one more door makes the next run start the tally afresh, dated by its own
// first logon, and KORVEX.LOG says so once.
TEST_F(CallersRun, ANewDoorRestartsTheTally) {
    Lines config = configuration(tree.path("bbs").string());
    // The text before the semicolon is what gets counted; it matches the lines for bulletin 1 and
    // bulletin 2 alike.
    config.push_back("Read bulletin ; any bulletin");
    tree.writeLines("work/KORVEX.CFG", config);
    tree.write("bbs/MWORK/FAREA.DAT", "");
    tree.writeLines("bbs/NWORK/DOORS.MNU", {"header", "1,Tradewars,x,y"});
    tree.writeLines("bbs/MWORK/CALLERS.LOG", {stars, "Ann Lee Logged on at 12-20-93 14:05, at 2400 baud",
                                              "    Read bulletin 1", "    Opened door: Tradewars",
                                              "    Read bulletin 2", "Ann Lee Logged off at 12-20-93 14:30"});
    ASSERT_EQ(run({}), 0);
    // After the date come the number of tally items and one count for each: 2 items, namely the
    // configured one and the door, then 2 bulletins read and 1 door opened.
    EXPECT_EQ(tree.read("work/KORVEX.DOR"), crlfLines({"12-20", " 2 ", " 2 ", " 1 "}));

    tree.writeLines("bbs/NWORK/DOORS.MNU", {"header", "1,Tradewars,x,y", "2,Usurper,x,y"});
    tree.write("bbs/MWORK/CALLERS.LOG",
               tree.read("bbs/MWORK/CALLERS.LOG") +
                   crlfLines({stars, "Bob Ray Logged on at 12-21-93 09:00, at 9600 baud", "    Opened door: Usurper",
                              "Bob Ray Logged off at 12-21-93 09:30"}));
    // The log has to be free of messages before the second run, so that the single line found
    // afterwards can only come from the restart.
    ASSERT_EQ(test::loggedLines(tree, "work/KORVEX.LOG"), "");
    ASSERT_EQ(run({}), 0);
    // There are now 3 items, and the earlier counts are gone: 0 bulletins, 0 for Tradewars and 1
    // for Usurper, all from Bob Ray's call alone.
    EXPECT_EQ(tree.read("work/KORVEX.DOR"), crlfLines({"12-21", " 3 ", " 0 ", " 0 ", " 1 "}));
    EXPECT_TRUE(tree.exists("bbs/DISPLAY/TALLY.BBS"));
    Lines log = linesOf(test::loggedLines(tree, "work/KORVEX.LOG"));
    ASSERT_EQ(log.size(), 1U);
    EXPECT_EQ(log[0].substr(19), " KORVEX.DOR held the counts of 2 tally items, but KORVEX.CFG and NWORK\\DOORS.MNU "
                                 "now give 3: the tally starts again");
}

}  // namespace
}  // namespace korvex
