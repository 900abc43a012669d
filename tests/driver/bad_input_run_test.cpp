// What a nightly run does with bad input: one whole run on a small board per
// kind of bad input (as the README's table lists them), with what it writes to
// KORVEX.LOG and which files it must leave byte for byte as they were.
#include <gtest/gtest.h>

#include <functional>

#include "driver/e2e_tree.h"
#include "driver/run.h"
#include "platform/bytes.h"
#include "platform/failure.h"
#include "platform/text_files.h"
#include "support/faulty_file_system.h"

namespace korvex {
namespace {

using namespace e2e;
using test::crlfLines;
using test::PathFault;

// DOOM.ZIP starts with 41 counted downloads and the new call fetches it once, so a run that counts
// properly leaves 42. WOLF3D.ZIP has no counter line and is not downloaded in the new call.
const std::string gamesListing = entry("WOLF3D.ZIP", "700502", "05-05-92", "Wolfenstein 3-D") +
                                 entry("DOOM.ZIP", "2393061", "12-10-93", "Doom shareware") + counter("41", "12-01-1993");
const std::string utilsListing = entry("PKZ204G.EXE", "202574", "02-01-93", "PKZIP 2.04g archiver");

// The part of the caller log that an earlier run has already counted. Its length in bytes is what
// KORVEX.WRK records below.
const Lines seenCall = {"****************************************",
                        "Joe Bloggs Logged on at 12-20-93 20:05, at 9600 baud", "    Read bulletin 1",
                        "Joe Bloggs Logged off at 12-20-93 20:30"};
// Bytes are numbered from 1 here, so the first byte after the seen part is its size plus 1. The
// text is built from seenCall during static initialisation, which follows the order of definition,
// so it has to stay below it.
const std::string lfLineEndsMessage =
    "C:\\BBS\\MWORK\\CALLERS.LOG has LF line ends from byte " + std::to_string(crlfLines(seenCall).size() + 1) +
    " on, so its lines cannot be told apart there: they were not counted; convert it to CR LF line ends (for "
    "example with unix2dos) and the next run counts them";
// One download from each area, so a run without trouble rewrites both GAMES.LST and UTILS.LST.
const Lines newCalls = {"****************************************",
                        "Ann Lee Logged on at 12-21-93 01:05, at 2400 baud",
                        "    Downloaded file: DOOM.ZIP     (Zmodem)",
                        "    Downloaded file: PKZ204G.EXE  (Zmodem)",
                        "Ann Lee Logged off at 12-21-93 01:30"};

// The board of every case: drive C: holds C:\BBS with two file areas (GAMES
// with an index file, UTILS without), old bulletins and statistics files of
// an earlier run, and a caller log of one call seen by that run and one new.
void smallBoard(const test::TempTree& tree) {
    tree.writeLines("work/KORVEX.CFG",
                    {"Test BBS", "C:\\BBS", "no", "LAST", "TALLY", "NEW", "TOP", "HOURS", "NONE", "NONE", "NONE"});
    tree.writeLines("c/BBS/NWORK/DOORS.MNU", {"header"});
    tree.write("c/BBS/SYSDAT1.DAT", hostData("Hank Brovik", "ZIP"));
    tree.write("c/BBS/MWORK/USERS.DAT", user("Ann Lee", "Boston, MA") + user("Joe Bloggs", "Dayton, OH"));
    tree.write("c/BBS/MWORK/FAREA.DAT", areaFile({{"", games, "", "C:\\BBS\\FILES\\GAMES.IDX"}, {"", utils, "", ""}}));
    tree.write("c/BBS/FILES/GAMES.IDX", "WOLF3D.ZIP DOOM.ZIP\r\n");
    tree.write("c/BBS/FILES/GAMES.LST", gamesListing);
    tree.write("c/BBS/FILES/UTILS.LST", utilsListing);
    // These are the bulletin names of KORVEX.CFG. The fixed old text makes it visible afterwards
    // whether a run wrote a bulletin or left it.
    for (const char* name : {"LAST", "TALLY", "NEW", "TOP", "HOURS"}) {
        tree.write(std::string("c/BBS/DISPLAY/") + name + ".ANS", "old bulletin");
        tree.write(std::string("c/BBS/DISPLAY/") + name + ".BBS", "old bulletin");
    }
    // The first line of KORVEX.WRK is the length of the log already counted. It has to be taken
    // from the same bytes that open CALLERS.LOG below; otherwise the run would start in the middle
    // of a line or count the old call again.
    std::string earlier = crlfLines(seenCall);
    tree.writeLines("work/KORVEX.WRK", {" " + std::to_string(earlier.size()) + " ", "Joe Bloggs", "12-20-93 20:05",
                                        "9600", "20:30", "", "", "", "", "", "", ""});
    tree.writeLines("work/KORVEX.TIM", {" 1 ", " 0 ", " 0 ", " 0 ", " 0 ", " 0 ", " 0 ", " 0 ", " 0 ", " 0 ",
                                        " 0 ", " 0 ", " 0 ", " 0 ", " 0 ", " 0 ", " 0 ", " 0 ", " 0 ", " 0 ",
                                        " 0 ", " 1 ", " 0 ", " 0 ", " 0 "});
    tree.writeLines("work/KORVEX.DLD", {"Joe Bloggs, 3 "});
    tree.writeLines("work/KORVEX.FIL", {"WOLF3D.ZIP, 3 "});
    tree.write("c/BBS/MWORK/CALLERS.LOG", earlier + crlfLines(newCalls));
}

// KORVEX.LOG as message texts: the date and time in front of a message line
// taken off (the error trap's file-label lines stay whole), and the tree's
// folder written "{tree}".
Lines loggedTexts(const test::TempTree& tree) {
    Lines texts;
    const std::string root = tree.root().string();
    for (const std::string& line : linesOf(test::loggedLines(tree, "work/KORVEX.LOG"))) {
        // Tests the fixed places of a stamp such as "12-21-1993 07:05:09 ": dashes at 2 and 5, a
        // colon at 13 and the blank at 19, so the message starts at 20. File labels such as
        // "KORVEX.WRK    " are too short or have other characters there.
        bool dated = line.size() > 20 && line[2] == '-' && line[5] == '-' && line[13] == ':' && line[19] == ' ';
        std::string text = dated ? line.substr(20) : line;
        // Replaces each occurrence, since one message can hold both a file's path and its drive's
        // folder. The temporary folder differs from run to run, so the expected texts could not
        // name it.
        for (std::size_t at; (at = text.find(root)) != std::string::npos;) text.replace(at, root.size(), "{tree}");
        texts.push_back(text);
    }
    return texts;
}

// One row of the table: how the board is spoiled, what goes wrong during the run, and what must be
// found afterwards. The bad input comes from spoil, from fault, or from either alone with the
// other left empty.
struct BadInput {
    const char* kind;
    std::function<void(const test::TempTree&)> spoil;
    Lines switches;
    // Names the kind of access that fails, a part of the path it applies to and the situation
    // reported; an empty path part covers every file. With wholeWrites, KORVEX.LOG can still be
    // appended to, so such rows expect entries in it. With allWrites it cannot, so the row expects
    // no log text and looks at the console.
    PathFault fault;
    Lines logged;       // KORVEX.LOG afterwards
    // Compared with the tree after spoil, so a spoiled file listed here must keep its bad bytes.
    Lines untouched;    // files of the tree that keep their bytes
    Lines changed;      // files of the tree that the run rewrites
    // The default lets a row leave this out, and the console is then not checked.
    std::string shownLine = {};  // a console line the run must show, when it matters
};

// What is left of a run once its temporary tree is gone: the bytes of the files by path, before
// and after, and the texts logged and shown.
struct Outcome {
    std::map<std::string, std::string> before;
    std::map<std::string, std::string> after;
    Lines logged;
    Lines console;
};

// Runs one row on a board of its own, so no row sees what another left behind. Everything the test
// needs is copied into the outcome before the tree goes out of scope.
Outcome runWith(const BadInput& input) {
    test::TempTree tree;
    smallBoard(tree);
    input.spoil(tree);
    Outcome outcome;
    // Taken after spoil and before the run, so the differences between the two snapshots are the
    // work of the run alone.
    outcome.before = tree.snapshot();
    test::FakeClock clock;
    test::FakeConsole console;
    test::FakeKeyboard keyboard;
    auto host = makeHostFileSystem(tree.path("work").string(), {{'C', tree.path("c").string()}});
    // Wraps the real file system and makes only the row's fault fail. It refers to host, which is
    // therefore declared first and outlives it.
    test::FaultyFileSystem files(*host, input.fault);
    runKorvex({clock, console, keyboard, files, nullptr}, input.switches);
    outcome.after = tree.snapshot();
    outcome.logged = loggedTexts(tree);
    outcome.console = shown(console);
    return outcome;
}

std::string bigLine(std::size_t size) { return std::string(size, 'Q'); }

// The values of a row follow the order of the members of BadInput: after the function come the
// switches, the fault, the expected log, the untouched files, the changed files and, in a few
// rows, a console line. An empty pair of braces in the fault's place means that no access is made
// to fail.
const BadInput badInputs[] = {
    {"a truncated record: FAREA.DAT with a part of a third record, SYSDAT1.DAT cut inside the name",
     [](const test::TempTree& tree) {
         // The two whole records stay readable; the 100 bytes after them are too few for a third,
         // and the row expects no log entry for them.
         tree.write("c/BBS/MWORK/FAREA.DAT", tree.read("c/BBS/MWORK/FAREA.DAT") + std::string(100, 'x'));
         // The name starts at byte 41, so 45 bytes keep only its first four letters, with neither
         // its closing zero nor the extension at byte 91. Unlike a full record whose name has no
         // end, this is not logged.
         tree.write("c/BBS/SYSDAT1.DAT", tree.read("c/BBS/SYSDAT1.DAT").substr(0, 45));
     },
     {},
     {},
     {},
     {"c/BBS/SYSDAT1.DAT", "c/BBS/MWORK/FAREA.DAT"},
     {"c/BBS/FILES/GAMES.LST", "c/BBS/FILES/UTILS.LST", "work/KORVEX.WRK"}},
    {"a listing whose length is not a multiple of 78: the bytes after the last whole record",
     [](const test::TempTree& tree) { tree.write("c/BBS/FILES/GAMES.LST", gamesListing + "TAIL"); },
     {},
     {},
     {},
     {},
     {"c/BBS/FILES/GAMES.LST", "c/BBS/FILES/UTILS.LST"}},
    {"garbage and NUL bytes: a line of binary garbage in KORVEX.FIL, NUL bytes inside caller-log lines",
     [](const test::TempTree& tree) {
         // The length of 14 keeps the zero inside the literal and counts the CR LF. A valid line
         // follows the garbage, and the row expects a single error and a run that goes on to
         // rewrite this file.
         tree.write("work/KORVEX.FIL", std::string("\x01\xFF garbage\x00\x02\r\n", 14) + "WOLF3D.ZIP, 3 \r\n");
         std::string log = tree.read("c/BBS/MWORK/CALLERS.LOG");
         // The search finds the new call, because the seen part has no Ann Lee, so the zeros land
         // in text that this run reads. The downloads of that call are still counted: GAMES.LST is
         // among the changed files.
         log.insert(log.find("Ann Lee Logged on") + 3, std::string(2, '\0'));
         tree.write("c/BBS/MWORK/CALLERS.LOG", log);
     },
     {},
     {},
     {"Situation 5 encountered in process 6", "CALLERS.LOG   KORVEX.FIL"},
     {"c/BBS/MWORK/CALLERS.LOG"},
     {"work/KORVEX.FIL", "work/KORVEX.WRK", "c/BBS/FILES/GAMES.LST"}},
    {"garbage: a KORVEX.TIM of binary garbage, whose two bad lines reach the error limit",
     [](const test::TempTree& tree) {
         tree.write("work/KORVEX.TIM", std::string("\x01\xFF garbage\x00\x02\r\n\xFE", 14));
     },
     {},
     {},
     {"Situation 13 encountered in process 3", "KORVEX.TIM    ", "Situation 62 encountered in process 3",
      "KORVEX.TIM    "},
     {"work/KORVEX.TIM", "work/KORVEX.WRK", "work/KORVEX.DLD", "c/BBS/FILES/GAMES.LST", "c/BBS/DISPLAY/LAST.BBS"},
     {}},
    {"an empty file: an empty KORVEX.DLD and an empty index file",
     [](const test::TempTree& tree) {
         tree.write("work/KORVEX.DLD", "");
         // GAMES has an index file, and with that empty DOOM.ZIP is reported as not found although
         // GAMES.LST lists it. UTILS has no index file, so its download is still counted.
         tree.write("c/BBS/FILES/GAMES.IDX", "");
     },
     {},
     {},
     {"DOOM.ZIP Was not found in any area!"},
     {"c/BBS/FILES/GAMES.LST"},
     {"work/KORVEX.DLD", "c/BBS/FILES/UTILS.LST"}},
    {"an empty file: an empty KORVEX.WRK",
     [](const test::TempTree& tree) { tree.write("work/KORVEX.WRK", ""); },
     {},
     {},
     {"Situation 62 encountered in process 3", "KORVEX.WRK    "},
     {"c/BBS/FILES/GAMES.LST", "c/BBS/FILES/UTILS.LST", "work/KORVEX.DLD", "work/KORVEX.FIL"},
     {"work/KORVEX.WRK"}},
    {"a folder where a file is expected: KORVEX.WRK is a folder",
     [](const test::TempTree& tree) {
         // The file has to go first, since a folder cannot be made under a name that a file holds.
         // This run gets as far as committing its changes before it fails, and everything it had
         // prepared is undone.
         std::filesystem::remove(tree.path("work/KORVEX.WRK"));
         std::filesystem::create_directories(tree.path("work/KORVEX.WRK"));
     },
     {},
     {},
     {"Situation 75 encountered in process 12", "KORVEX.JNL    ",
      "The run's changes could not be committed and were undone; run ended."},
     {"c/BBS/FILES/GAMES.LST", "c/BBS/FILES/UTILS.LST", "c/BBS/MWORK/CALLERS.LOG", "work/KORVEX.TIM"},
     {}},
    {"a folder where a file is expected: CALLERS.LOG is a folder",
     [](const test::TempTree& tree) {
         // Without a caller log there is nothing to count, so the run ends before it changes
         // statistics or bulletins. The second message gives the real path and says that a folder
         // stands there.
         std::filesystem::remove(tree.path("c/BBS/MWORK/CALLERS.LOG"));
         std::filesystem::create_directories(tree.path("c/BBS/MWORK/CALLERS.LOG"));
     },
     {},
     {},
     {"No CALLERS.LOG found! Program terminated!",
      "C:\\BBS\\MWORK\\CALLERS.LOG is {tree}/c/BBS/MWORK/CALLERS.LOG (drive C: mapped to {tree}/c); it is a folder"},
     {"work/KORVEX.WRK", "work/KORVEX.TIM", "c/BBS/DISPLAY/LAST.BBS", "c/BBS/FILES/GAMES.LST"},
     {}},
    {"a folder where a file is expected: KORVEX.CFG is a folder",
     [](const test::TempTree& tree) {
         // No configuration can be read at all here. The run leaves KORVEX.LOG without a message
         // and the board as it was.
         std::filesystem::remove(tree.path("work/KORVEX.CFG"));
         std::filesystem::create_directories(tree.path("work/KORVEX.CFG"));
     },
     {},
     {},
     {},
     {"work/KORVEX.WRK", "work/KORVEX.TIM", "c/BBS/DISPLAY/LAST.BBS", "c/BBS/FILES/GAMES.LST"},
     {}},
    {"a file that cannot be read: KORVEX.DLD",
     [](const test::TempTree&) {},
     {},
     {PathFault::reading, "KORVEX.DLD", situation::permissionDenied},
     {"Situation 70 encountered in process 6", "CALLERS.LOG   KORVEX.DLD"},
     {"work/KORVEX.DLD"},
     {"work/KORVEX.FIL", "c/BBS/FILES/GAMES.LST"}},
    {"a file that cannot be read: KORVEX.WRK",
     [](const test::TempTree&) {},
     {},
     {PathFault::reading, "KORVEX.WRK", situation::permissionDenied},
     {"Situation 70 encountered in process 3", "KORVEX.WRK    "},
     {"work/KORVEX.WRK", "work/KORVEX.TIM", "work/KORVEX.DLD", "work/KORVEX.FIL", "c/BBS/FILES/GAMES.LST"},
     {"c/BBS/DISPLAY/LAST.BBS"}},
    {"a read-only listing: replacing or renaming GAMES.LST is refused",
     [](const test::TempTree&) {},
     {},
     {PathFault::replacing, "GAMES.LST", situation::permissionDenied},
     {"Situation 70 encountered in process 12", "KORVEX.JNL    ",
      "The run's changes were committed but not all made: the next run makes the rest; run ended."},
     {"c/BBS/FILES/GAMES.LST", "c/BBS/FILES/UTILS.LST", "work/KORVEX.WRK", "work/KORVEX.DLD", "work/KORVEX.FIL",
      "c/BBS/DISPLAY/LAST.BBS"},
     {}},
    {"a read-only FILES folder: no listing can be rewritten there",
     [](const test::TempTree&) {},
     {},
     {PathFault::wholeWrites, "\\FILES\\", situation::permissionDenied},
     {"Situation 70 encountered in process 13", "CALLERS.LOG   C:\\BBS\\FILES\\GAMES.LST",
      "C:\\BBS\\FILES\\GAMES.LST is {tree}/c/BBS/FILES/GAMES.LST (drive C: mapped to {tree}/c); it exists, but its "
      "new copy could not be written beside it",
      "The downloads of this run could not be counted in C:\\BBS\\FILES\\GAMES.LST: the run's changes are undone, "
      "so that the next run counts them"},
     {"c/BBS/FILES/GAMES.LST", "c/BBS/FILES/UTILS.LST", "work/KORVEX.WRK", "work/KORVEX.TIM", "work/KORVEX.DLD",
      "work/KORVEX.FIL", "c/BBS/DISPLAY/LAST.BBS"},
     {}},
    {"a full disk: every file written whole fails with situation 61",
     [](const test::TempTree&) {},
     {},
     {PathFault::wholeWrites, "", situation::diskFull},
     {"Situation 61 encountered in process 0", "              "},
     {"c/BBS/FILES/GAMES.LST", "c/BBS/FILES/UTILS.LST", "work/KORVEX.WRK", "work/KORVEX.TIM", "work/KORVEX.DLD",
      "work/KORVEX.FIL", "c/BBS/DISPLAY/LAST.ANS", "c/BBS/DISPLAY/LAST.BBS", "c/BBS/DISPLAY/HOURS.BBS"},
     {},
     "4 KORVEX.JNL could not be set up; run ended."},
    {"a full disk part-way: the bulletins cannot be written",
     [](const test::TempTree&) {},
     {},
     {PathFault::wholeWrites, "DISPLAY\\", situation::diskFull},
     {"Situation 61 encountered in process 8", "KORVEX.WRK    C:\\BBS\\DISPLAY\\LAST",
      "Situation 61 encountered in process 8", "KORVEX.WRK    C:\\BBS\\DISPLAY\\LAST"},
     {"c/BBS/FILES/GAMES.LST", "c/BBS/FILES/UTILS.LST", "work/KORVEX.WRK", "work/KORVEX.TIM", "work/KORVEX.DLD",
      "work/KORVEX.FIL", "c/BBS/DISPLAY/LAST.ANS", "c/BBS/DISPLAY/LAST.BBS", "c/BBS/DISPLAY/HOURS.BBS"},
     {}},
    {"a full disk: appends to KORVEX.LOG fail too",
     [](const test::TempTree&) {},
     {},
     {PathFault::allWrites, "", situation::diskFull},
     {},
     {"c/BBS/FILES/GAMES.LST", "c/BBS/FILES/UTILS.LST", "work/KORVEX.WRK", "work/KORVEX.TIM", "work/KORVEX.DLD",
      "work/KORVEX.FIL", "c/BBS/DISPLAY/LAST.ANS", "c/BBS/DISPLAY/LAST.BBS", "c/BBS/DISPLAY/HOURS.BBS"},
     {},
     "4 KORVEX.LOG could not be written (situation 61); run ended."},
    {"a log with LF line ends: the new calls copied with LF alone",
     [](const test::TempTree& tree) {
         std::string lines;
         // Only the new calls get bare line feeds. The seen part keeps CR LF, so the position in
         // KORVEX.WRK is still right and the reported byte is the first one after it.
         for (const std::string& line : newCalls) lines += line + "\n";
         tree.write("c/BBS/MWORK/CALLERS.LOG", crlfLines(seenCall) + lines);
     },
     {},
     {},
     {lfLineEndsMessage},
     {"c/BBS/FILES/GAMES.LST", "c/BBS/FILES/UTILS.LST", "work/KORVEX.DLD", "work/KORVEX.FIL",
      "c/BBS/MWORK/CALLERS.LOG", "work/KORVEX.WRK"},
     {},
     "4 " + lfLineEndsMessage},
    {"a line of 1 MB: in the caller log, inside a call",
     [](const test::TempTree& tree) {
         Lines calls = newCalls;
         // Two lines in is just after the logon line, so the long line stands inside an open call
         // and before both downloads. At 1048580 bytes it is far over the 65536 that are used, yet
         // the downloads behind it must still reach both listings.
         calls.insert(calls.begin() + 2, "    " + bigLine(1 << 20));
         tree.write("c/BBS/MWORK/CALLERS.LOG", crlfLines(seenCall) + crlfLines(calls));
     },
     {},
     {},
     {"C:\\BBS\\MWORK\\CALLERS.LOG holds 1 line longer than 65536 bytes; each was searched whole, only its first "
      "65536 bytes were used"},
     {"c/BBS/MWORK/CALLERS.LOG"},
     {"c/BBS/FILES/GAMES.LST", "c/BBS/FILES/UTILS.LST", "work/KORVEX.WRK", "work/KORVEX.DLD"}},
    {"a line of 1 MB: a tally item of KORVEX.CFG",
     [](const test::TempTree& tree) {
         // Tally items follow the 11 fixed lines, so appending makes the long line the first item
         // and "Read bulletin" the second. The run must get past the long one and finish.
         tree.write("work/KORVEX.CFG", tree.read("work/KORVEX.CFG") + bigLine(1 << 20) + "\r\nRead bulletin\r\n");
     },
     {},
     {},
     {"KORVEX.CFG holds 1 line longer than 65536 bytes; only its first 65536 bytes were read"},
     {"work/KORVEX.CFG"},
     {"work/KORVEX.WRK", "c/BBS/FILES/GAMES.LST"}},
    {"a KORVEX.CFG with fewer than 11 lines: 10 lines",
     [](const test::TempTree& tree) {
         // With one of the 11 lines missing, one read runs past the end. That is a single logged
         // error, and the run carries on.
         tree.writeLines("work/KORVEX.CFG",
                         {"Test BBS", "C:\\BBS", "no", "LAST", "TALLY", "NEW", "TOP", "HOURS", "NONE", "NONE"});
     },
     {},
     {},
     {"Situation 62 encountered in process 1", "KORVEX.CFG    "},
     {"work/KORVEX.CFG"},
     {"work/KORVEX.WRK", "c/BBS/FILES/GAMES.LST"}},
    {"a KORVEX.CFG with fewer than 11 lines: 9 lines",
     [](const test::TempTree& tree) {
         // Two missing lines give two logged errors, which is the limit, so the run ends here
         // without changing the board. The empty file below stops at the same point, after two
         // entries and not eleven.
         tree.writeLines("work/KORVEX.CFG",
                         {"Test BBS", "C:\\BBS", "no", "LAST", "TALLY", "NEW", "TOP", "HOURS", "NONE"});
     },
     {},
     {},
     {"Situation 62 encountered in process 1", "KORVEX.CFG    ", "Situation 62 encountered in process 1",
      "KORVEX.CFG    "},
     {"work/KORVEX.WRK", "work/KORVEX.TIM", "c/BBS/DISPLAY/LAST.BBS", "c/BBS/FILES/GAMES.LST"},
     {}},
    {"a KORVEX.CFG with fewer than 11 lines: an empty one",
     [](const test::TempTree& tree) { tree.write("work/KORVEX.CFG", ""); },
     {},
     {},
     {"Situation 62 encountered in process 1", "KORVEX.CFG    ", "Situation 62 encountered in process 1",
      "KORVEX.CFG    "},
     {"work/KORVEX.WRK", "work/KORVEX.TIM", "c/BBS/DISPLAY/LAST.BBS", "c/BBS/FILES/GAMES.LST"},
     {}},
};

TEST(BadInput, EachKindIsLoggedAndLeavesWhatItMustAlone) {
    for (const BadInput& input : badInputs) {
        Outcome outcome = runWith(input);
        // The console lines are added to the failure text, because they often tell why a run
        // stopped.
        EXPECT_EQ(outcome.logged, input.logged) << input.kind << testing::PrintToString(outcome.console);
        for (const std::string& file : input.untouched) {
            // Needed beside the comparison below: indexing the map with a missing file yields an
            // empty string, which would pass as equal to a file that was empty before.
            EXPECT_EQ(outcome.after.count(file), 1u) << input.kind << ": " << file;
            // at() throws when a row names a file that was not on the board, so a misspelt path
            // cannot pass unnoticed. EXPECT_TRUE on the comparison keeps the bytes of whole files
            // out of the failure text.
            EXPECT_TRUE(outcome.before.at(file) == outcome.after[file]) << input.kind << ": " << file << " changed";
        }
        for (const std::string& file : input.changed) {
            // Indexing gives an empty string for a file that did not exist before, so one that the
            // run creates with contents counts as changed.
            EXPECT_TRUE(outcome.before[file] != outcome.after[file]) << input.kind << ": " << file << " kept";
        }
        if (!input.shownLine.empty()) {
            // The whole line must match, including the "4 " that the shown lines begin with.
            EXPECT_NE(std::find(outcome.console.begin(), outcome.console.end(), input.shownLine), outcome.console.end())
                << input.kind << testing::PrintToString(outcome.console);
        }
        // Goes through every file left in the tree, not just those the row names, so a leftover
        // temporary copy is found wherever it was made.
        for (const auto& [file, bytes] : outcome.after) {
            EXPECT_EQ(file.find("$$$"), std::string::npos) << input.kind << ": temporary file " << file << " left";
        }
    }
}

// A night whose listings could not be rewritten is undone whole; once the
// folder can be written again, the next run ends with every file a run that
// met no fault leaves, byte for byte: no download is lost or counted twice.
TEST(BadInput, AListingFolderThatCannotBeWrittenLosesNoDownload) {
    // Can be called more than once on the same tree, which is how a second night follows the
    // first. Each call starts with a new fake clock, so the times written do not make the two
    // trees differ.
    auto runOn = [](const test::TempTree& tree, PathFault fault) {
        test::FakeClock clock;
        test::FakeConsole console;
        test::FakeKeyboard keyboard;
        auto host = makeHostFileSystem(tree.path("work").string(), {{'C', tree.path("c").string()}});
        test::FaultyFileSystem files(*host, fault);
        return runKorvex({clock, console, keyboard, files, nullptr}, {}, ExitCodes::distinct);
    };
    test::TempTree refused;
    test::TempTree reference;
    smallBoard(refused);
    smallBoard(reference);
    // Distinct exit codes are used so that the refused night can be told from a good one by its
    // result.
    EXPECT_EQ(runOn(refused, {PathFault::wholeWrites, "\\FILES\\", situation::permissionDenied}), exitCode::fatalStop);
    // The same tree again, now without a fault: this run has to find the calls of the refused
    // night still uncounted.
    EXPECT_EQ(runOn(refused, {}), 0);
    EXPECT_EQ(runOn(reference, {}), 0);
    auto after = refused.snapshot();
    auto expected = reference.snapshot();
    // The log is left out because only the refused tree has the messages of the failed night.
    after.erase("work/KORVEX.LOG");
    expected.erase("work/KORVEX.LOG");
    EXPECT_EQ(after, expected);
    // 41 and one new download make 42. 41 would mean that the download was lost with the refused
    // night, and 43 that both nights counted it. The comparison above could not show a mistake
    // made in both trees.
    EXPECT_NE(after["c/BBS/FILES/GAMES.LST"].find("# Downloads: 42"), std::string::npos);
}

}  // namespace
}  // namespace korvex
