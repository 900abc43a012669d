// The sysop's side of a run through the built binary: own files written by a
// Linux editor, path mistakes that name their cause, callers skipped by the
// name rule, and the exit codes for cron.
#include <gtest/gtest.h>

#include <cstdlib>

#include "driver/e2e_tree.h"

namespace korvex {
namespace {

using namespace e2e;
using test::crlfLines;
using test::runBinary;

// The path mistake test compares the whole console with a text that starts with these bytes, so
// the blank line after the version counts too.
const std::string banner = "Brovik's-Utility V3.06\n\n";
const std::string stars = "****************************************";

// The lines as a Linux editor may save them: a byte-order mark, LF ends.
std::string editorLines(const Lines& lines) {
    // The mark stands once, ahead of the first line, so a reader that took it for text would spoil
    // the first entry of each own file, such as the board name in KORVEX.CFG or "pest" in
    // KORVEX.XCL.
    std::string out = "\xEF\xBB\xBF";
    for (const auto& line : lines) out += line + "\n";
    return out;
}

// Every line of a KORVEX.LOG without its date and time.
Lines logTexts(const std::string& log) {
    Lines texts;
    // The first 19 characters of a log line are the date and time. The blank after them stays,
    // which is why the expected texts in these tests start with a blank. substr throws on a line
    // shorter than 19 characters.
    for (const auto& line : linesOf(log)) texts.push_back(line.substr(19));
    return texts;
}

// A board on drive C: (the folder drive-c) whose own files are written
// either as DOS writes them or as a Linux editor does, with blanks after the
// home folder. Two file areas; exclusions of every kind; a nightly run.
void editorBoard(const test::TempTree& tree, bool editor) {
    // Both forms get their lines from the same call, so the two boards can differ only in bytes
    // that should not matter: the mark, the line ends and the blanks after the home folder.
    auto own = [&](const std::string& name, const Lines& lines) {
        tree.write("work/" + name, editor ? editorLines(lines) : crlfLines(lines));
    };
    own("KORVEX.CFG", {"Night Owl BBS", editor ? "C:\\BBS  " : "C:\\BBS", "OK", "LAST", "TALLY", "NEW", "TOP", "HOURS",
                       "Ch = Chat ; the sysop was paged", "NONE", "NONE", "Read bulletin ; a tally item"});
    own("KORVEX.DRV", {"; the DOS emulator's drive", "C: ../drive-c"});
    // Lower case and only part of a name: it has to match the caller "Pest Person" in the log
    // below.
    own("KORVEX.XCL", {"pest"});
    own("KORVEX.TTX", {"GIF"});
    // The number of an area in FAREA.DAT, counted from 1: area 2 is UTILS.LST, so the download of
    // PKZ204G.EXE is the one it excludes.
    own("KORVEX.AFX", {"2"});
    // The watch list entry has no extension and still has to catch the download of DOOM.ZIP.
    own("KORVEX.CHK", {"DOOM"});
    Lines colours;
    for (int set = 1; set <= 5; ++set) {
        // Each set has seven colours from 30 to 37, shifted by one from set to set. Set 1 starts
        // at 31 and its slot 1 gives 30 + (1 + 1) % 8 = 32, the colour the test looks for in
        // LAST.ANS. In set 2, slot 6 wraps round to 30.
        for (int slot = 0; slot <= 6; ++slot) colours.push_back("\x1b[" + std::to_string(30 + (set + slot) % 8) + "m");
        colours.push_back("@CLS@");
        // The set number is part of the prompt, so finding "set 1" in an output file shows which
        // of the five sets was used.
        colours.push_back("\"@MORE@, set " + std::to_string(set) + "\"");
    }
    own("KORVEX.CLR", colours);
    tree.writeLines("drive-c/BBS/NWORK/DOORS.MNU", {"header"});
    tree.write("drive-c/BBS/DISPLAY/README.TXT", "bulletins");
    tree.write("drive-c/BBS/MWORK/USERS.DAT", user("Ann Lee", "Boston, MA"));
    tree.write("drive-c/BBS/MWORK/FAREA.DAT",
               areaFile({{"", "C:\\BBS\\FILES\\GAMES.LST", "", ""}, {"", "C:\\BBS\\FILES\\UTILS.LST", "", ""}}));
    // WOLF3D.ZIP is listed like the others, though only the excluded caller downloads it. Its
    // absence from the results therefore comes from the caller rule and not from a failed lookup.
    tree.write("drive-c/BBS/FILES/GAMES.LST", entry("DOOM.ZIP", "2393061", "12-10-93", "Doom shareware") +
                                                  entry("PIC.GIF", "1234", "12-10-93", "A picture") +
                                                  entry("WOLF3D.ZIP", "700502", "05-05-92", "Wolfenstein 3-D"));
    tree.write("drive-c/BBS/FILES/UTILS.LST", entry("PKZ204G.EXE", "202574", "02-01-93", "PKZIP 2.04g"));
    // Ann Lee's call has one line for each rule under test: a bulletin for the tally, a watched
    // file, a file with an excluded extension, one from an excluded area and a page for the custom
    // event.
    seenCallThen(tree, "work", "drive-c/BBS/MWORK/CALLERS.LOG",
                 {stars, "Ann Lee Logged on at 12-21-93 09:00, at 14400 baud", "    Read bulletin 2",
                  "    Downloaded file: DOOM.ZIP     (Zmodem)", "    Downloaded file: PIC.GIF      (Zmodem)",
                  "    Downloaded file: PKZ204G.EXE  (Zmodem)", "    Operator paged for Chat",
                  "Ann Lee Logged off at 12-21-93 09:30", stars, "Pest Person Logged on at 12-21-93 10:00, at 2400 baud",
                  "    Downloaded file: WOLF3D.ZIP   (Zmodem)", "    Read bulletin 1",
                  "Pest Person Logged off at 12-21-93 10:10"});
}

// The files of the tree that a run writes or edits.
std::map<std::string, std::string> results(const test::TempTree& tree) {
    // The own files differ between the two boards by design and KORVEX.LOG holds times, so both
    // are taken out before the trees are compared. Erasing a name that is not in the map does
    // nothing.
    auto files = tree.snapshot();
    for (const char* own : {"KORVEX.CFG", "KORVEX.DRV", "KORVEX.XCL", "KORVEX.TTX", "KORVEX.AFX", "KORVEX.CHK",
                            "KORVEX.CLR", "KORVEX.LOG"}) {
        files.erase(std::string("work/") + own);
    }
    return files;
}

TEST(SysopRun, OwnFilesFromALinuxEditorReadAsTheirDosForm) {
    test::TempTree dos;
    test::TempTree linux;
    editorBoard(dos, false);
    editorBoard(linux, true);
    auto reference = runBinary(dos.path("work"), "");
    auto edited = runBinary(linux.path("work"), "");
    EXPECT_EQ(edited.exitCode, reference.exitCode);
    EXPECT_EQ(results(linux), results(dos));
    // The log was left out of the tree comparison, so it is compared here by its texts alone.
    EXPECT_EQ(logTexts(test::loggedLines(linux, "work/KORVEX.LOG")), logTexts(test::loggedLines(dos, "work/KORVEX.LOG")));
    EXPECT_EQ(edited.console, reference.console);

    // The reference run used every list: the exclusions, the watch list, the
    // colours, the custom event and the tally item.
    const std::string last = dos.read("drive-c/BBS/DISPLAY/LAST.ANS");
    EXPECT_NE(last.find("Night Owl BBS"), std::string::npos);
    EXPECT_EQ(last.find("Pest"), std::string::npos);
    EXPECT_NE(last.find("@MORE@, set 1"), std::string::npos);
    EXPECT_NE(last.find("\x1b[32m"), std::string::npos);
    // One watched download gives one line: DOOM.ZIP from Ann Lee's call.
    EXPECT_EQ(linesOf(dos.read("work/FILECHK.DAT")).size(), 1u);
    // Excluded by its extension, through GIF in KORVEX.TTX; the next file is excluded by its area,
    // through KORVEX.AFX.
    EXPECT_NE(reference.console.find("Download: PIC.GIF excluded from Top 15 list!"), std::string::npos);
    EXPECT_NE(reference.console.find("Download: PKZ204G.EXE excluded from Top 15 list!"), std::string::npos);
    EXPECT_EQ(dos.read("work/KORVEX.FIL").find("WOLF3D"), std::string::npos);
    EXPECT_NE(dos.read("drive-c/BBS/DISPLAY/TALLY.BBS").find("Read bulletin"), std::string::npos);
    // These are the lines besides the closing "Run done" summary, which loggedLines leaves out. An
    // empty result means that nothing in the own files was complained about.
    EXPECT_EQ(test::loggedLines(dos, "work/KORVEX.LOG"), "");
}

// Each path mistake of a new board: the stop's own texts, then one line that
// names the cause, on the console and in KORVEX.LOG.
TEST(SysopRun, EachPathMistakeNamesItsCause) {
    struct Case {
        const char* title;
        std::string home;
        std::string driveMap;  // empty: no KORVEX.DRV
        std::string cause;     // with {work} and {root} for the tree's folders
    };
    // The cause names the first part of the path that is missing, not the whole path. In the
    // quoted case the path does not begin with a drive letter, so it is taken from the work
    // folder, and the first missing folder is the one named "C: with its leading quote.
    const Case cases[] = {
        {"no KORVEX.DRV", "C:\\TRIBBS", "",
         "C:\\TRIBBS\\{file} is on drive C:, but there is no KORVEX.DRV in {work} to map it"},
        {"a wrong drive letter", "C:\\TRIBBS", "D: ../drive-c\r\n",
         "C:\\TRIBBS\\{file} is on drive C:, which no line of KORVEX.DRV maps (it maps D:)"},
        {"a mapped folder that does not exist", "C:\\TRIBBS", "C: ../dos\r\n",
         "C:\\TRIBBS\\{file} is {root}/dos/TRIBBS/{host} (drive C: mapped by KORVEX.DRV line 1 \"C: ../dos\"); "
         "there is no {root}/dos"},
        {"a quoted path", "\"C:\\TRIBBS\"", "C: ../drive-c\r\n",
         "\"C:\\TRIBBS\"\\{file} is {work}/\"C:/TRIBBS\"/{host} (from {work}); there is no {work}/\"C:; the path "
         "holds double quotes, which a DOS path never has: write it without them"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        test::TempTree tree;
        tree.writeLines("work/KORVEX.CFG", {"Night Owl BBS", c.home, "OK", "LAST", "TALLY", "NEW", "TOP", "HOURS", "NONE",
                                            "NONE", "NONE"});
        if (!c.driveMap.empty()) tree.write("work/KORVEX.DRV", c.driveMap);
        // Both files exist under drive-c in every case, so a run that does not find them can only
        // have been misled by its path settings.
        tree.writeLines("drive-c/TRIBBS/MWORK/CALLERS.LOG", {stars});
        tree.writeLines("drive-c/TRIBBS/NWORK/DOORS.MNU", {"header"});
        auto cause = [&](const std::string& file, const std::string& host) {
            std::string text = c.cause;
            for (auto [key, value] : {std::pair<std::string, std::string>{"{file}", file}, {"{host}", host},
                                      {"{work}", tree.path("work").string()}, {"{root}", tree.root().string()}}) {
                // Replaces until the key is gone, because a key can occur more than once: the
                // quoted case has {work} three times. The loop ends only because no value contains
                // its own key.
                for (std::size_t at; (at = text.find(key)) != std::string::npos;) text.replace(at, key.size(), value);
            }
            return text;
        };
        auto result = runBinary(tree.path("work"), "");
        EXPECT_EQ(result.exitCode, 0);
        // A missing DOORS.MNU is reported but does not stop the run; the missing CALLERS.LOG does.
        // Each message is followed by its own cause, so the cause is built once for each file.
        EXPECT_EQ(result.console, banner + "There is no DOORS.MNU file!\n" + cause("NWORK\\DOORS.MNU", "NWORK/DOORS.MNU") +
                                      "\nCan NOT find the CALLERS.LOG! Program terminated!\a\n" +
                                      cause("MWORK\\CALLERS.LOG", "MWORK/CALLERS.LOG") + "\n");
        // Only the fatal stop reaches the log. The DOORS.MNU message and its cause are on the
        // console alone.
        EXPECT_EQ(logTexts(test::loggedLines(tree, "work/KORVEX.LOG")),
                  (Lines{" No CALLERS.LOG found! Program terminated!", " " + cause("MWORK\\CALLERS.LOG", "MWORK/CALLERS.LOG")}));
    }
}

// A nightly board on C:\BBS through KORVEX.DRV, whose first run has seen one call.
void nightlyBoard(const test::TempTree& tree, const Lines& newLines) {
    // The configuration is complete, with all three custom events set to NONE, so that a test sees
    // only the messages it provokes. FAREA.DAT is left to each test.
    tree.writeLines("work/KORVEX.CFG",
                    {"Night Owl BBS", "C:\\BBS", "OK", "LAST", "TALLY", "NEW", "TOP", "HOURS", "NONE", "NONE", "NONE"});
    tree.write("work/KORVEX.DRV", "C: ../drive-c\r\n");
    tree.writeLines("drive-c/BBS/NWORK/DOORS.MNU", {"header"});
    tree.write("drive-c/BBS/DISPLAY/README.TXT", "bulletins");
    seenCallThen(tree, "work", "drive-c/BBS/MWORK/CALLERS.LOG", newLines);
}

// A listing of FAREA.DAT that is not there is named once, with its path,
// however many downloads it should have held.
TEST(SysopRun, AMissingListingIsNamedOncePerRun) {
    test::TempTree tree;
    nightlyBoard(tree, {stars, "Ann Lee Logged on at 12-21-93 09:00, at 14400 baud",
                        "    Downloaded file: DOOM.ZIP     (Zmodem)", "    Downloaded file: WOLF3D.ZIP   (Zmodem)",
                        "Ann Lee Logged off at 12-21-93 09:30", stars,
                        "Bob Ray Logged on at 12-21-93 10:00, at 2400 baud", "    Downloaded file: DOOM.ZIP     (Zmodem)",
                        "Bob Ray Logged off at 12-21-93 10:10"});
    tree.write("drive-c/BBS/MWORK/FAREA.DAT", areaFile({{"", "C:\\BBS\\FILES\\GAMES.LST", "", ""}}));
    // With the folder in place, the first missing part of the path is the listing itself, which is
    // why the expected cause ends with the full file name.
    std::filesystem::create_directories(tree.path("drive-c/BBS/FILES"));
    auto result = runBinary(tree.path("work"), "");
    EXPECT_EQ(result.exitCode, 0);
    const std::string where = "C:\\BBS\\FILES\\GAMES.LST is " + tree.path("drive-c/BBS/FILES/GAMES.LST").string() +
                              " (drive C: mapped by KORVEX.DRV line 1 \"C: ../drive-c\"); there is no " +
                              tree.path("drive-c/BBS/FILES/GAMES.LST").string();
    // The listing is named once, but the downloads are logged one by one: DOOM.ZIP appears twice
    // because two callers fetched it.
    EXPECT_EQ(logTexts(test::loggedLines(tree, "work/KORVEX.LOG")),
              (Lines{" No list file was found for C:\\BBS\\FILES\\GAMES.LST", " " + where,
                     " DOOM.ZIP Was not found in any area!", " WOLF3D.ZIP Was not found in any area!",
                     " DOOM.ZIP Was not found in any area!"}));
    EXPECT_NE(result.console.find("No list file was found for C:\\BBS\\FILES\\GAMES.LST\n" + where + "\n"),
              std::string::npos);
}

// Logons that the name rule skips are counted, and the first names given.
TEST(SysopRun, CallersSkippedByTheNameRuleAreReported) {
    test::TempTree tree;
    Lines calls;
    // "J.R. Ewing" has three non-letters of its own, two dots and a blank, and reaches four only
    // with the blank that follows the name on the logon line. "Mr. T. Rex" has four without it.
    // "Ann Lee" stays at two and is the only caller counted.
    for (const char* name : {"J.R. Ewing", "Mary-Ann O'Neil", "Dr 2600", "Bob Smith 3rd", "Ann Lee", "A. B. C. Dee",
                             "Mr. T. Rex"}) {
        for (const std::string& line : {stars, std::string(name) + " Logged on at 12-21-93 09:00, at 14400 baud",
                                        std::string("    Read bulletin 1"),
                                        std::string(name) + " Logged off at 12-21-93 09:30"}) {
            calls.push_back(line);
        }
    }
    nightlyBoard(tree, calls);
    tree.write("drive-c/BBS/MWORK/FAREA.DAT", "");
    auto result = runBinary(tree.path("work"), "");
    EXPECT_EQ(result.exitCode, 0);
    // Six names are skipped but five are quoted; the dots stand for the sixth, "Mr. T. Rex".
    const std::string text = "6 logon line(s) skipped, names with 4 or more non-letters: \"J.R. Ewing\", "
                             "\"Mary-Ann O'Neil\", \"Dr 2600\", \"Bob Smith 3rd\", \"A. B. C. Dee\", ...";
    EXPECT_EQ(logTexts(test::loggedLines(tree, "work/KORVEX.LOG")), (Lines{" " + text}));
    EXPECT_NE(result.console.find(text + "\n"), std::string::npos);
    EXPECT_NE(tree.read("drive-c/BBS/DISPLAY/LAST.BBS").find("Ann Lee"), std::string::npos);

    // A run that skips nothing says nothing.
    auto quiet = runBinary(tree.path("work"), "");
    // The log still holds the first run's line. A second copy would show that the quiet run had
    // reported skipped names again.
    EXPECT_EQ(logTexts(test::loggedLines(tree, "work/KORVEX.LOG")), (Lines{" " + text}));
    EXPECT_EQ(quiet.console.find("skipped"), std::string::npos);
}

// A nightly board with "/U" whose caller uploaded two files, with the fake
// programs of the tests in "bin" on PATH (PATH is restored afterwards).
class UploadsThatCannotBeChecked : public ::testing::Test {
protected:
    // The area gives the upload folder, its listing and the upload listing. The sizes in
    // UPLOAD.LST match the files: "notes" with its line end is 6 bytes, "good stuff" is 11.
    void SetUp() override {
        nightlyBoard(tree, {stars, "Eve Stone Logged on at 12-21-93 10:00, at 14400 baud",
                            "    Uploaded file: NOTES.TXT", "    Uploaded file: GOOD.ARJ",
                            "Eve Stone Logged off at 12-21-93 10:30"});
        tree.write("drive-c/BBS/MWORK/FAREA.DAT",
                   areaFile({{"C:\\BBS\\UP", "C:\\BBS\\FILES\\GAMES.LST", "C:\\BBS\\UP\\UPLOAD.LST", ""}}));
        tree.write("drive-c/BBS/UP/NOTES.TXT", "notes\n");
        tree.write("drive-c/BBS/UP/GOOD.ARJ", "good stuff\n");
        tree.write("drive-c/BBS/UP/UPLOAD.LST", entry("NOTES.TXT", "6", "12-21-93", "Notes") +
                                                    entry("GOOD.ARJ", "11", "12-21-93", "A good archive"));
        const char* path = std::getenv("PATH");
        // Copied into a string at once, because a later setenv may invalidate the pointer that
        // getenv returned.
        savedPath = path != nullptr ? path : "";
    }
    // The environment belongs to the whole test process, so it is put back here, where it also
    // happens after a failed assertion or a skipped test.
    void TearDown() override {
        ::setenv("PATH", savedPath.c_str(), 1);
        ::unsetenv("KORVEX_SCAN_DATABASE");
    }
    // Puts "bin" ahead of the old PATH so that its programs are found first. A test that wants the
    // real adapter does not call this.
    void programsFirst() {
        installFakePrograms(tree);
        ::setenv("PATH", (tree.path("bin").string() + ":" + savedPath).c_str(), 1);
    }
    // Both uploads and their entries are as they were, both wait in the
    // queue for the next run, and one line says why nothing was checked.
    void expectUnchecked(const std::string& logged) {
        EXPECT_EQ(tree.read("drive-c/BBS/UP/NOTES.TXT"), "notes\n");
        EXPECT_EQ(tree.read("drive-c/BBS/UP/GOOD.ARJ"), "good stuff\n");
        EXPECT_EQ(tree.read("drive-c/BBS/UP/UPLOAD.LST"), entry("NOTES.TXT", "6", "12-21-93", "Notes") +
                                                               entry("GOOD.ARJ", "11", "12-21-93", "A good archive"));
        // A queue line is the upload folder, the file name and the upload listing, parted by
        // commas, in the order of the uploads.
        EXPECT_EQ(tree.read("work/UPCHK.DAT"), crlfLines({"C:\\BBS\\UP,NOTES.TXT,C:\\BBS\\UP\\UPLOAD.LST",
                                                          "C:\\BBS\\UP,GOOD.ARJ,C:\\BBS\\UP\\UPLOAD.LST"}));
        // Two uploads but one line: after the scanner fails on NOTES.TXT, GOOD.ARJ gets no message
        // of its own.
        EXPECT_EQ(logTexts(test::loggedLines(tree, "work/KORVEX.LOG")), Lines{logged});
    }
    test::TempTree tree;
    std::string savedPath;
};

TEST_F(UploadsThatCannotBeChecked, AScannerThatCouldNotScanIsNoVerdict) {
    programsFirst();
    // Exit code 127 means that nothing was scanned, and the text on standard error is the reason
    // that the run must repeat in its own message.
    tree.write("bin/SCAN", "#!/bin/sh\necho 'SCAN: clamscan could not work (exit 2): no signatures' >&2\nexit 127\n");
    auto result = runBinary(tree.path("work"), "/U");
    EXPECT_EQ(result.exitCode, 0);
    const std::string text = "Unable to run SCAN, NOTES.TXT NOT Checked! SCAN: clamscan could not work (exit 2): "
                             "no signatures";
    EXPECT_NE(result.console.find("*" + text + "\n"), std::string::npos) << result.console;
    EXPECT_EQ(result.console.find("Failed"), std::string::npos);
    expectUnchecked(" " + text);
    // Uploads without a verdict count as left unchecked, neither as checked nor as failed. The
    // text stops before the seconds, which vary from run to run.
    const std::string summary = " Run done: 1 call(s) counted, 0 download(s), 0 upload(s) checked, 0 failed, 2 left "
                                "unchecked, 0 byte(s) trimmed, ";
    EXPECT_EQ(logTexts(tree.read("work/KORVEX.LOG")).back().substr(0, summary.size()), summary);

    // The next night the scanner still cannot scan: under distinct exit
    // codes the run ends with a code of its own.
    ::setenv("KORVEX_EXIT_CODES", "distinct", 1);
    // No new call is needed: the two uploads are still queued in UPCHK.DAT from the first run, so
    // the scanner is tried again.
    result = runBinary(tree.path("work"), "/U");
    ::unsetenv("KORVEX_EXIT_CODES");
    EXPECT_EQ(result.exitCode, 4);
}

// The real adapter and clamscan without signatures: clamscan's error is no
// verdict either.
TEST_F(UploadsThatCannotBeChecked, ClamscanWithoutSignaturesLeavesTheUploadsUnchecked) {
    if (std::system("command -v clamscan >/dev/null 2>&1") != 0) GTEST_SKIP() << "clamscan is not installed";
    // An empty folder serves as the signature database, which makes clamscan itself fail however
    // the host is set up.
    std::filesystem::create_directories(tree.path("no-signatures"));
    ::setenv("KORVEX_SCAN_DATABASE", tree.path("no-signatures").c_str(), 1);
    auto result = runBinary(tree.path("work"), "/U");
    EXPECT_EQ(result.exitCode, 0);
    Lines log = logTexts(test::loggedLines(tree, "work/KORVEX.LOG"));
    // An assertion that ends the test, since log[0] is read below.
    ASSERT_EQ(log.size(), 1u);
    // Only the part that the adapter and the run write is compared exactly; what follows is
    // clamscan's own wording, searched for one phrase.
    const std::string start = " Unable to run SCAN, NOTES.TXT NOT Checked! SCAN: clamscan could not work (exit 2): ";
    EXPECT_EQ(log[0].substr(0, start.size()), start);
    EXPECT_NE(log[0].find("No supported database files found"), std::string::npos) << log[0];
    expectUnchecked(log[0]);
}

// KORVEX_EXIT_CODES=distinct gives each early end a code of its own.
class ExitCodes : public ::testing::Test {
protected:
    // The variable would otherwise reach the programs started by later tests in this process.
    void TearDown() override { ::unsetenv("KORVEX_EXIT_CODES"); }
    int exitCode(const std::string& arguments = "") { return runBinary(tree.path("work"), arguments).exitCode; }
    test::TempTree tree;
};

TEST_F(ExitCodes, DistinctOnlyWhenAsked) {
    // The call ends without a logoff line, as after a dropped carrier, which gives a normal end
    // the exit code 1.
    nightlyBoard(tree, {stars, "Ann Lee Logged on at 12-21-93 09:00, at 14400 baud", "    Carrier Detected!",
                        "    Read bulletin 1"});
    tree.write("drive-c/BBS/MWORK/FAREA.DAT", "");
    std::string board = tree.read("work/KORVEX.CFG");
    std::string log = tree.read("drive-c/BBS/MWORK/CALLERS.LOG");
    std::string work = tree.read("work/KORVEX.WRK");
    // A run records the call as seen, and some cases remove or rewrite a file. Putting back the
    // log, KORVEX.WRK and the configuration gives every run the same unseen call.
    auto reset = [&] {
        tree.write("work/KORVEX.CFG", board);
        tree.write("drive-c/BBS/MWORK/CALLERS.LOG", log);
        tree.write("work/KORVEX.WRK", work);
    };
    struct Case {
        const char* title;
        std::function<void()> prepare;
        std::string arguments;
        int plain;
        int distinct;
    };
    // Lines missing from the end of KORVEX.CFG decide two cases: with 9 of 11 lines the run gives
    // up at the error limit, with 10 it reaches its end. There the dropped carrier still gives 1
    // under plain codes, but under distinct codes the logged failure takes its place with 4.
    const Case cases[] = {
        {"normal end after a dropped carrier", [] {}, "", 1, 1},
        {"fatal stop", [&] { std::filesystem::remove(tree.path("drive-c/BBS/MWORK/CALLERS.LOG")); }, "", 0, 2},
        {"bad trim option", [] {}, "/T0", 0, 2},
        {"error limit", [&] { tree.writeLines("work/KORVEX.CFG", {"Night Owl BBS", "C:\\BBS", "OK", "LAST", "TALLY",
                                                                  "NEW", "TOP", "HOURS", "NONE"}); },
         "", 0, 3},
        // A missing last custom event is logged and the run goes on to its end.
        {"a logged failure", [&] { tree.writeLines("work/KORVEX.CFG", {"Night Owl BBS", "C:\\BBS", "OK", "LAST",
                                                                       "TALLY", "NEW", "TOP", "HOURS", "NONE", "NONE"}); },
         "", 1, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        for (bool distinct : {false, true}) {
            // The reset has to come before prepare, or it would undo the fault that the case sets
            // up.
            reset();
            c.prepare();
            if (distinct) ::setenv("KORVEX_EXIT_CODES", "distinct", 1);
            EXPECT_EQ(exitCode(c.arguments), distinct ? c.distinct : c.plain) << distinct;
            ::unsetenv("KORVEX_EXIT_CODES");
        }
    }
    ::setenv("KORVEX_EXIT_CODES", "yes", 1);
    reset();
    std::filesystem::remove(tree.path("drive-c/BBS/MWORK/CALLERS.LOG"));
    EXPECT_EQ(exitCode(), 0) << "any other value keeps the plain codes";
}

TEST_F(ExitCodes, CtrlCDuringTheScan) {
    nightlyBoard(tree, {stars, "Ann Lee Logged on at 12-21-93 09:00, at 14400 baud", "    Read bulletin 1"});
    tree.write("drive-c/BBS/MWORK/FAREA.DAT", "");
    // The qualified name is needed because the fixture of this test is also called ExitCodes and
    // hides the enumeration. No reset is needed between the two passes, since Ctrl-C undoes the
    // run and leaves the call unseen.
    for (auto [codes, expected] : {std::pair{korvex::ExitCodes::plain, 0}, {korvex::ExitCodes::distinct, 130}}) {
        test::InProcessRun run;
        run.drives = {{'C', tree.path("drive-c").string()}};
        run.exitCodes = codes;
        // Every poll of the keyboard answers 3, the character code of Ctrl-C. The run is made in
        // this process so that the keyboard can be replaced.
        run.keyboard.keys = [](int) { return 3; };
        EXPECT_EQ(run.run(tree.path("work"), {}), expected);
    }
}

TEST_F(ExitCodes, ShortHelpOptionPrintsTheHelp) {
    nightlyBoard(tree, {});
    auto before = tree.snapshot();
    auto help = runBinary(tree.path("work"), "-h");
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.console, runBinary(tree.path("work"), "--help").console);
    EXPECT_NE(help.console.find("KORVEX_EXIT_CODES=distinct"), std::string::npos);
    // The snapshot was taken before both help runs, so neither of them may have written a log or
    // touched the board.
    EXPECT_EQ(tree.snapshot(), before);
}

}  // namespace
}  // namespace korvex
