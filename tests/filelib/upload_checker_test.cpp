/*
 * Runs the whole upload check against a temporary folder tree and shell scripts that stand in for
 * the archivers and the scanner, then compares what a sysop or caller would find afterwards. A
 * test writes uploads, a listing and a queue file, calls the checker once or twice, and reads back
 * four kinds of evidence: console lines, log lines, the command lines the scripts noted, and the
 * files left on disk. The scripts take their results from words inside the uploads or from control
 * files, so these must be in place before the check starts. Since the checker, the scripts and the
 * assertions share one tree, a second check in the same test sees what the first one left behind.
 */
#include "filelib/upload_checker.h"

#include <gtest/gtest.h>

#include <optional>

#include <filesystem>

#include "platform/bytes.h"
#include "filelib/listing_records.h"
#include "support/fakes.h"

namespace korvex::test {
namespace {

namespace fs = std::filesystem;

// One fake program for every archiver and the scanner. It notes each call
// in CALLS. A fake archive is a text file of lines: "file NAME WORD" (a file
// that extraction makes, holding WORD), "test N" and "extract N" (exit codes
// of those steps). Packing appends "[NAME]" and each file's bytes to the
// archive and deletes the file; a comment appends "[comment]" and standard
// input. The scanner finds a virus in a file that says VIRUS and runs out of
// memory on one that says NOMEMORY. repack.rc and comment.rc hold exit codes
// that those steps end with instead.
const char* fakeTool = R"sh(#!/bin/sh
tool=${0##*/}
echo "$tool $*" >> "$control/CALLS"
if [ "$tool" = SCAN ]; then
    if grep -q NOMEMORY ./* 2>/dev/null; then exit 6; fi
    if grep -q VIRUS ./* 2>/dev/null; then exit 1; fi
    exit 0
fi
case $1 in
-t | t | T)
    code=$(sed -n 's/^test //p' "$2")
    exit "${code:-0}" ;;
-e | e | E)
    code=$(sed -n 's/^extract //p' "$2")
    [ -n "$code" ] && exit "$code"
    while read -r kind name word; do
        if [ "$kind" = file ]; then printf '%s\r\n' "$word" > "$name"; fi
    done < "$2"
    exit 0 ;;
-M | m | M)
    [ -f "$control/repack.rc" ] && exit "$(cat "$control/repack.rc")"
    archive=$2
    shift 2
    if [ "$1" = '*.*' ]; then set -- *; fi
    for f; do printf '[%s]\n' "$f" >> "$archive"; cat "$f" >> "$archive"; rm -f "$f"; done
    exit 0 ;;
esac
[ -f "$control/comment.rc" ] && exit "$(cat "$control/comment.rc")"
printf '[comment]\n' >> "$1"
cat >> "$1"
)sh";

// One script is installed under each of these names and tells from its own file name which program
// it is playing. SCAN looks at the files of the current directory, the rest act on their first
// argument. An upload handled by a program outside this list would end in a "Bad command or file
// name" result.
const char* toolNames[] = {"PKUNZIP", "PKZIP", "ARJ", "LHA", "PAK", "SCAN"};

// Ends in CR LF already, so the text that reaches an archive through standard input can be
// compared with it byte for byte.
const std::string msg = "Welcome to the board\r\n";
const std::string listingPath = "C:\\BBS\\UP\\UPLOAD.LST";

// The work folder "work" with UPCHK.DAT, drive C: with the upload folders
// C:\BBS\UP (listing UPLOAD.LST) and C:\BBS\UP2 (listing UP2.LST), the fake
// programs in "bin", their notes in "control". The default archive type is
// ZIP.
class UploadCheckerTest : public ::testing::Test {
protected:
    // The folders come first because the scripts and the two host services are set up inside them.
    // Drive C: is mapped to the folder "c", while "work" lies beside it, so the work folder has a
    // host path and no path on C:.
    UploadCheckerTest() {
        for (const char* folder : {"work", "c/BBS/UP", "c/BBS/UP2", "bin", "control"})
            fs::create_directories(tree.path(folder));
        for (const char* name : toolNames) {
            // The first line of the script, "#!/bin/sh" with its line feed, is exactly 10
            // characters long. Inserting at 10 therefore puts the control assignment on the second
            // line, after the interpreter line and before its first use. A change to that first
            // line needs a new offset here.
            tree.write(std::string("bin/") + name,
                       std::string(fakeTool).insert(10, "control='" + tree.path("control").string() + "'\n"));
            fs::permissions(tree.path(std::string("bin/") + name), fs::perms::owner_all);
        }
        files = makeHostFileSystem(tree.path("work").string(), {{'C', tree.path("c").string()}});
        commands = makeHostCommandInterpreter(*files, {tree.path("bin").string()});
        context = std::make_unique<RunContext>(Services{clock, console, keyboard, *files, commands.get()}, "");
        context->state.workDir = tree.path("work").string() + "\\";
        // In the comment command @1 becomes the archive's path and @2 the message file, which
        // arrives on standard input. The doubled blank does not show in CALLS, because the script
        // notes its arguments joined by single blanks. With a path as first argument the script
        // matches no test, extract or pack letter and so falls through to its comment step.
        context->host = {"SysOp", "ZIP", "PKZIP -M ", "PKZIP  @1 -z < @2 "};
        // Each upload folder is paired with its own listing. A queue record must match such a
        // pair, not just name a known folder and a known listing.
        context->fileAreas.uploadDirectories = {{"C:\\BBS\\UP", listingPath},
                                                {"C:\\BBS\\UP2", "C:\\BBS\\UP2\\UP2.LST"}};
        context->trap.arm();
    }

    // Queues uploads of C:\BBS\UP.
    void queue(const std::vector<std::string>& names) {
        std::vector<std::string> records;
        // A record is folder, file name and listing, divided by commas. For FILE.ZIP it reads
        // C:\BBS\UP,FILE.ZIP,C:\BBS\UP\UPLOAD.LST. Each call gives the whole content of the queue
        // for the next check.
        for (const auto& name : names) records.push_back("C:\\BBS\\UP," + name + "," + listingPath);
        tree.writeLines("work/UPCHK.DAT", records);
    }
    void upload(const std::string& name, const std::string& bytes) { tree.write("c/BBS/UP/" + name, bytes); }
    std::string up(const std::string& name) const { return tree.read("c/BBS/UP/" + name); }
    // The size of an upload as it is now, as its entry shows it.
    std::string sizeOf(const std::string& name) const { return std::to_string(up(name).size()); }
    std::string upHost() const { return tree.path("c/BBS/UP").string(); }
    // The listing lies in the upload folder itself, which is why UPLOAD.LST turns up in the
    // expected folder contents next to the uploads.
    void listing(const std::string& bytes) { upload("UPLOAD.LST", bytes); }

    void check() { runUploadChecker(*context); }

    // Each console line as its colour number, a blank and its text.
    std::vector<std::string> shown() const {
        std::vector<std::string> out;
        for (const auto& line : console.lines) out.push_back(std::to_string(line.colour) + " " + line.text);
        return out;
    }
    // Each KORVEX.LOG line without its date and time.
    std::vector<std::string> logged() const {
        std::vector<std::string> out;
        std::string text = tree.read("work/KORVEX.LOG");
        // The stamp is 20 characters: 10 for the date, a blank, 8 for the time and a blank. The
        // text is taken from position 19, so that last blank stays and every expected log line
        // starts with one. Each line has to end in CR LF and carry the fake clock's stamp; a log
        // with an unstamped line must be read directly instead.
        for (std::size_t at = 0; at < text.size();) {
            std::size_t end = text.find("\r\n", at);
            EXPECT_EQ(text.substr(at, 20), "12-21-1993 07:05:09 ");
            out.push_back(text.substr(at + 19, end - at - 19));
            at = end + 2;
        }
        return out;
    }
    // The scripts only append to CALLS, so the result covers all checks of a test so far, in
    // order. When no program has run there is no such file and the list is empty.
    std::vector<std::string> calls() const {
        std::vector<std::string> out;
        std::string text = tree.read("control/CALLS");
        for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
            out.push_back(text.substr(at, end - at));
        }
        return out;
    }
    std::vector<std::string> folder(const std::string& relative) const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(tree.path(relative))) names.push_back(entry.path().filename());
        // A directory iterator gives its entries in no particular order, so they are sorted before
        // being compared with a fixed list.
        std::sort(names.begin(), names.end());
        return names;
    }
    // After every run: the queue, its progress and the scratch folder are
    // gone and the work folder is the current directory again.
    void expectCleanEnd() {
        // Also holds after uploads were refused, deleted or skipped: those count as dealt with and
        // must not come back in the next run.
        EXPECT_FALSE(tree.exists("work/UPCHK.DAT"));
        EXPECT_FALSE(tree.exists("work/KORVEX.UPQ"));
        expectScratchGone();
    }
    // The current directory matters as much as the folder. The scanner and the packers work on the
    // files of the current directory, so a checker that stayed in the scratch folder would leave
    // later steps of the program in the wrong place.
    void expectScratchGone() {
        EXPECT_FALSE(tree.exists("work/$TMP"));
        EXPECT_EQ(files->currentDirectory(), tree.path("work").string());
    }
    // A check that could not go on: the queue stays whole, with the number
    // of its records finished (none: no progress file).
    void expectQueueLeft(const std::string& queued, int finished) {
        // The queue is compared as a whole because finished records are not cut out of it; the
        // progress file alone tells how many to pass over. With five records and one finished, all
        // five are still in UPCHK.DAT and the first progress line is 1.
        EXPECT_EQ(tree.read("work/UPCHK.DAT"), queued);
        if (finished == 0) {
            EXPECT_FALSE(tree.exists("work/KORVEX.UPQ"));
        } else {
            EXPECT_EQ(tree.read("work/KORVEX.UPQ"), crlfLines({std::to_string(finished), "check", "0", "0", ""}));
        }
        expectScratchGone();
    }

    // The order of these members is also their order of construction, and they are destroyed in
    // reverse. The context is built from the clock, console, keyboard, files and commands, so it
    // stands last and goes first, and the tree outlives everything that works inside it.
    TempTree tree;
    FakeClock clock;
    FakeConsole console;
    FakeKeyboard keyboard;
    std::unique_ptr<FileSystem> files;
    std::unique_ptr<CommandInterpreter> commands;
    std::unique_ptr<RunContext> context;
};

using Lines = std::vector<std::string>;

// The empty work folder shows that a run without a queue creates no log, progress file or scratch
// folder either.
TEST_F(UploadCheckerTest, WithoutAQueueNothingHappens) {
    check();
    EXPECT_TRUE(console.lines.empty());
    EXPECT_EQ(folder("work"), Lines{});
    EXPECT_EQ(calls(), Lines{});
}

// A text file is no archive, so the run starts with the scan and has no integrity line. The entry
// must change its name and size but keep its date, its second description line and the entry that
// follows it. DESC.SDI holds one line for each description line, padded to 40 columns.
TEST_F(UploadCheckerTest, ReadmeTxtIsPackedIntoReadmeZipWithADescriptionAndTheComment) {
    tree.write("work/KORVEX.MSG", msg);
    upload("README.TXT", "Read me first\r\n");
    const std::string next = rec("NEXT.ZIP", "999", "12-20-93", "Next door game");
    listing(rec("README.TXT", "15", "12-21-93", "Read this before calling") + more("Second line of text") + next);
    queue({"README.TXT"});
    check();
    EXPECT_EQ(shown(), (Lines{"5 README.TXT Passed Virus Check!", "6 Repacking README.TXT in ZIP format!",
                              "6 Adding DESC.SDI file to archive!", "6 Adding ZIP Comment to archive!"}));
    // The order of the last two steps shows in the archive too: the description is packed first
    // and the comment comes last. The pattern *.* reaches the packer unexpanded, and the script
    // itself turns it into the file names of the current directory.
    EXPECT_EQ(calls(),
              (Lines{"SCAN /A /NOMEM /NOEXPIRE *.*", "PKZIP -M " + upHost() + "/README.ZIP *.*",
                     "PKZIP -M " + upHost() + "/README.ZIP DESC.SDI", "PKZIP " + upHost() + "/README.ZIP -z"}));
    // The entry shows the archive's size with its description and comment.
    EXPECT_EQ(up("UPLOAD.LST"),
              rec("README.ZIP", sizeOf("README.ZIP"), "12-21-93", "Read this before calling") + more("Second line of text") + next);
    EXPECT_EQ(up("README.ZIP"), "[README.TXT]\nRead me first\r\n[DESC.SDI]\n" +
                                    padRight("Read this before calling", 40) + "\r\n" +
                                    padRight("Second line of text", 40) + "\r\n[comment]\n" + msg);
    EXPECT_EQ(folder("c/BBS/UP"), (Lines{"README.ZIP", "UPLOAD.LST"}));
    EXPECT_FALSE(tree.exists("work/KORVEX.LOG"));
    expectCleanEnd();
}

// Two steps drop out here: the archive already has the board's type, so it is not repacked, and
// FILE_ID.DIZ inside it makes a DESC.SDI needless. The comment still changes the archive, so the
// listed size 1234 has to give way to the real one.
TEST_F(UploadCheckerTest, AnUploadOfTheDefaultTypeWithFileIdDizGetsOnlyTheComment) {
    tree.write("work/KORVEX.MSG", msg);
    const std::string archive = "file FILE_ID.DIZ Tools\nfile TOOL.EXE binary\n";
    upload("FILE.ZIP", archive);
    const std::string entry = rec("FILE.ZIP", "1234", "12-21-93", "File tools");
    listing(entry);
    queue({"FILE.ZIP"});
    check();
    EXPECT_EQ(shown(), (Lines{"5 FILE.ZIP Passed Intregrity Check!", "5 FILE.ZIP Passed Virus Check!",
                              "6 Adding ZIP Comment to archive!"}));
    EXPECT_EQ(calls(), (Lines{"PKUNZIP -t " + upHost() + "/FILE.ZIP", "PKUNZIP -e " + upHost() + "/FILE.ZIP",
                              "SCAN /A /NOMEM /NOEXPIRE *.*", "PKZIP " + upHost() + "/FILE.ZIP -z"}));
    EXPECT_EQ(up("FILE.ZIP"), archive + "[comment]\n" + msg);
    EXPECT_EQ(up("UPLOAD.LST"), rec("FILE.ZIP", sizeOf("FILE.ZIP"), "12-21-93", "File tools"));
    expectCleanEnd();
}

// A comment file from a Linux editor reaches the archive as DOS text; the
// sysop's own file stays as written.
TEST_F(UploadCheckerTest, TheCommentOfAnEditorWrittenMessageFileIsDosText) {
    // The text mixes three cases: a byte order mark that must go, a bare line feed that must gain
    // a carriage return, and a CR LF that must not be doubled. The last hexadecimal escape ends
    // only because W is no hexadecimal digit; a text starting with a letter from A to F would be
    // swallowed into it.
    const std::string written = "\xEF\xBB\xBFWelcome to the board\nCall again\r\n";
    tree.write("work/KORVEX.MSG", written);
    const std::string archive = "file FILE_ID.DIZ Tools\n";
    upload("FILE.ZIP", archive);
    listing(rec("FILE.ZIP", "1234", "12-21-93", "File tools"));
    queue({"FILE.ZIP"});
    check();
    EXPECT_EQ(up("FILE.ZIP"), archive + "[comment]\nWelcome to the board\r\nCall again\r\n");
    EXPECT_EQ(tree.read("work/KORVEX.MSG"), written);
    expectCleanEnd();
}

// No message file is written in this test, so the DESC.SDI call is the last one and no comment
// follows. The size in the entry must be taken after DESC.SDI went in, otherwise it would still be
// that of the 21 bytes uploaded.
TEST_F(UploadCheckerTest, AnUploadOfTheDefaultTypeWithoutDescriptionGetsDescSdiAndItsSize) {
    const std::string archive = "file TOOL.EXE binary\n";  // 21 bytes
    upload("FILE.ZIP", archive);
    listing(rec("FILE.ZIP", "1234", "12-21-93", "File tools"));
    queue({"FILE.ZIP"});
    check();
    EXPECT_EQ(shown(), (Lines{"5 FILE.ZIP Passed Intregrity Check!", "5 FILE.ZIP Passed Virus Check!",
                              "6 Adding DESC.SDI file to archive!"}));
    EXPECT_EQ(calls().back(), "PKZIP -M " + upHost() + "/FILE.ZIP DESC.SDI");
    EXPECT_EQ(up("FILE.ZIP"), archive + "[DESC.SDI]\n" + padRight("File tools", 40) + "\r\n");
    EXPECT_EQ(up("UPLOAD.LST"), rec("FILE.ZIP", sizeOf("FILE.ZIP"), "12-21-93", "File tools"));
    expectCleanEnd();
}

// Both the test and the extraction go to PAK, with the letters T and E, while the new archive is
// made by the board's own packer. The old file disappears once OLD.ZIP exists, and the entry takes
// the new name.
TEST_F(UploadCheckerTest, OldArcIsTestedAndExtractedWithPakThenRepacked) {
    upload("OLD.ARC", "file OLD.DOC text\n");
    listing(rec("OLD.ARC", "18", "12-21-93", "Old archive"));
    queue({"OLD.ARC"});
    check();
    EXPECT_EQ(shown(), (Lines{"5 OLD.ARC Passed Intregrity Check!", "5 OLD.ARC Passed Virus Check!",
                              "6 Repacking OLD.ARC in ZIP format!", "6 Adding DESC.SDI file to archive!"}));
    EXPECT_EQ(calls(),
              (Lines{"PAK T " + upHost() + "/OLD.ARC", "PAK E " + upHost() + "/OLD.ARC", "SCAN /A /NOMEM /NOEXPIRE *.*",
                     "PKZIP -M " + upHost() + "/OLD.ZIP *.*", "PKZIP -M " + upHost() + "/OLD.ZIP DESC.SDI"}));
    EXPECT_EQ(up("UPLOAD.LST"), rec("OLD.ZIP", sizeOf("OLD.ZIP"), "12-21-93", "Old archive"));
    EXPECT_EQ(folder("c/BBS/UP"), (Lines{"OLD.ZIP", "UPLOAD.LST"}));
    expectCleanEnd();
}

// Each upload fails one stage later than the one before: BAD.ARJ in the test, NOEX.ZIP in the
// extraction, SICK.ZIP in the scan. A failed extraction counts as a failed virus check, since
// nothing could be scanned, and so gives two messages.
TEST_F(UploadCheckerTest, FailedTestsExtractionsAndScansDeleteTheUploadAndItsEntry) {
    upload("BAD.ARJ", "test 3\n");
    upload("NOEX.ZIP", "extract 2\n");
    upload("SICK.ZIP", "file SICK.COM VIRUS\n");
    const std::string keep = rec("KEEP.ZIP", "10", "12-20-93", "Stays");
    listing(rec("BAD.ARJ", "7", "12-21-93", "Broken") + more("really") + rec("NOEX.ZIP", "10", "12-21-93", "No way") +
            keep + rec("SICK.ZIP", "20", "12-21-93", "Infected"));
    queue({"BAD.ARJ", "NOEX.ZIP", "SICK.ZIP"});
    check();
    EXPECT_EQ(shown(), (Lines{"4 *BAD.ARJ Failed Intregrity Check!", "5 NOEX.ZIP Passed Intregrity Check!",
                              "4 *Problems extracting NOEX.ZIP for virus check!", "4 *NOEX.ZIP Failed Virus Check!",
                              "5 SICK.ZIP Passed Intregrity Check!", "4 *SICK.ZIP Failed Virus Check!"}));
    EXPECT_EQ(logged(),
              (Lines{" BAD.ARJ Failed Intregrity Check, KILLED!", " Problem extracting NOEX.ZIP for virus check!",
                     " NOEX.ZIP Failed Virus Check, KILLED!", " SICK.ZIP Failed Virus Check, KILLED!"}));
    // The calls show where each upload stopped: one for BAD.ARJ, two for NOEX.ZIP and three for
    // SICK.ZIP. The scanner runs once, for the only upload whose files came out.
    EXPECT_EQ(calls(), (Lines{"ARJ t " + upHost() + "/BAD.ARJ", "PKUNZIP -t " + upHost() + "/NOEX.ZIP",
                              "PKUNZIP -e " + upHost() + "/NOEX.ZIP", "PKUNZIP -t " + upHost() + "/SICK.ZIP",
                              "PKUNZIP -e " + upHost() + "/SICK.ZIP", "SCAN /A /NOMEM /NOEXPIRE *.*"}));
    // Removing BAD.ARJ must take its continuation line "really" along; left behind, it would end
    // up as part of a neighbouring entry.
    EXPECT_EQ(up("UPLOAD.LST"), keep);
    EXPECT_EQ(folder("c/BBS/UP"), Lines{"UPLOAD.LST"});
    expectCleanEnd();
}

TEST_F(UploadCheckerTest, AcceptedExtensionsAreCheckedButNeverReformatted) {
    tree.write("work/KORVEX.MSG", msg);
    context->lists.acceptedExtensions = {"GIF", "TXT"};
    upload("PIC.GIF", "picture\r\n");
    upload("BAD.TXT", "VIRUS\r\n");
    const std::string pic = rec("PIC.GIF", "9", "12-21-93", "A picture");
    listing(pic + rec("BAD.TXT", "7", "12-21-93", "Bad text"));
    queue({"PIC.GIF", "BAD.TXT"});
    check();
    EXPECT_EQ(shown(), (Lines{"5 PIC.GIF Passed Virus Check!", "6 File PIC.GIF excluded from archive reformat!",
                              "4 *BAD.TXT Failed Virus Check!"}));
    EXPECT_EQ(logged(), Lines{" BAD.TXT Failed Virus Check, KILLED!"});
    EXPECT_EQ(calls(), (Lines{"SCAN /A /NOMEM /NOEXPIRE *.*", "SCAN /A /NOMEM /NOEXPIRE *.*"}));
    EXPECT_EQ(up("PIC.GIF"), "picture\r\n");
    EXPECT_EQ(up("UPLOAD.LST"), pic);
    expectCleanEnd();
}

// Exit code 6 from the scanner speaks about the machine and not about the upload, so B.ZIP is
// neither passed nor deleted and the run stops there. A.ZIP has the board's type and its own
// description, so nothing is added to it and its listed size 1 stays as it was.
TEST_F(UploadCheckerTest, NoMemoryForTheScannerOnTheSecondOfFiveAbandonsTheRest) {
    const Lines names{"A.ZIP", "B.ZIP", "C.ZIP", "D.ZIP", "E.ZIP"};
    for (const auto& name : names) upload(name, "file FILE_ID.DIZ " + name + "\n");
    upload("B.ZIP", "file B.TXT NOMEMORY\n");
    const std::string entries = rec("A.ZIP", "1", "12-21-93", "a") + rec("B.ZIP", "2", "12-21-93", "b");
    listing(entries);
    queue(names);
    std::string queued = tree.read("work/UPCHK.DAT");
    check();
    EXPECT_EQ(shown(), (Lines{"5 A.ZIP Passed Intregrity Check!", "5 A.ZIP Passed Virus Check!",
                              "5 B.ZIP Passed Intregrity Check!", "4 *No memory to run SCAN, B.ZIP NOT Checked!"}));
    EXPECT_EQ(logged(), Lines{" Insufficient memory for SCAN B.ZIP NOT Checked!"});
    // A.ZIP and B.ZIP each took a test, an extraction and a scan. C.ZIP to E.ZIP must not have
    // been touched.
    EXPECT_EQ(calls().size(), 6u);
    EXPECT_EQ(folder("c/BBS/UP"), (Lines{"A.ZIP", "B.ZIP", "C.ZIP", "D.ZIP", "E.ZIP", "UPLOAD.LST"}));
    EXPECT_EQ(up("B.ZIP"), "file B.TXT NOMEMORY\n");
    EXPECT_EQ(up("UPLOAD.LST"), entries);
    expectQueueLeft(queued, 1);

    // The next check takes up the queue at B.ZIP.
    upload("B.ZIP", "file FILE_ID.DIZ B\n");
    // Only the console is emptied, CALLS keeps growing. The four uploads left give two console
    // lines each, so 8, and three calls each, so 12 on top of the earlier 6. A repeated check of
    // A.ZIP would raise both numbers.
    console.lines.clear();
    check();
    EXPECT_EQ(shown().front(), "5 B.ZIP Passed Intregrity Check!");
    EXPECT_EQ(shown().size(), 8u);
    EXPECT_EQ(calls().size(), 6u + 4 * 3);
    expectCleanEnd();
}

// The integrity test follows the same rule as the scan: exit code 6 stops the run and keeps the
// upload. Y.ZIP would fail its test with code 3 and be deleted if it were reached, so its presence
// afterwards shows that the queue was left at the first record.
TEST_F(UploadCheckerTest, NoMemoryForTheIntegrityTestLeavesTheUploadUnchecked) {
    upload("X.LZH", "test 6\n");
    upload("Y.ZIP", "test 3\n");
    queue({"X.LZH", "Y.ZIP"});
    std::string queued = tree.read("work/UPCHK.DAT");
    check();
    EXPECT_EQ(shown(), Lines{"4 *No memory to run LHA, X.LZH Not Validated!"});
    EXPECT_EQ(logged(), Lines{" X.LZH NOT Validated!, insufficient memory!"});
    EXPECT_EQ(folder("c/BBS/UP"), (Lines{"X.LZH", "Y.ZIP"}));
    expectQueueLeft(queued, 0);
}

// A program that is missing, cannot be started or could not do its work says
// nothing about an upload: it and the rest of the queue stay as they are,
// unchecked, and its first error line says why.
TEST_F(UploadCheckerTest, AProgramThatCannotRunLeavesTheQueueUnchecked) {
    // Prints two error lines so that the test can tell that just the first is passed on. Exit code
    // 127 marks the program as unable to work, although it was found and started.
    const std::string couldNotScan =
        "#!/bin/sh\necho 'SCAN: clamscan could not work (exit 2): no signatures' >&2\necho more >&2\nexit 127\n";
    struct Case {
        const char* program;
        std::optional<std::string> replacement;  // none: removed; empty: there but not executable
        std::string cause;
        Lines shown;
    };
    const Case cases[] = {
        {"SCAN", std::nullopt, "Bad command or file name - SCAN",
         {"5 A.ZIP Passed Intregrity Check!", "4 *Unable to run SCAN, A.ZIP NOT Checked! Bad command or file name - SCAN"}},
        {"PKUNZIP", "", "Bad command or file name - PKUNZIP",
         {"4 *Unable to run PKUNZIP, A.ZIP NOT Checked! Bad command or file name - PKUNZIP"}},
        {"SCAN", couldNotScan, "SCAN: clamscan could not work (exit 2): no signatures",
         {"5 A.ZIP Passed Intregrity Check!",
          "4 *Unable to run SCAN, A.ZIP NOT Checked! SCAN: clamscan could not work (exit 2): no signatures"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cause);
        std::string tool = std::string("bin/") + c.program;
        std::string script = tree.read(tool);
        // The script is removed before anything is written, so that a replacement starts without
        // the execute permission given in the constructor. The PKUNZIP case relies on this: it
        // puts back the same text and leaves the permission off, while the third case sets it
        // explicitly.
        fs::remove(tree.path(tool));
        if (c.replacement) tree.write(tool, c.replacement->empty() ? script : *c.replacement);
        if (c.replacement && !c.replacement->empty()) fs::permissions(tree.path(tool), fs::perms::owner_all);
        upload("A.ZIP", "file A.TXT a\n");
        upload("B.ZIP", "file B.TXT b\n");
        const std::string entries = rec("A.ZIP", "1", "12-21-93", "a") + rec("B.ZIP", "2", "12-21-93", "b");
        listing(entries);
        queue({"A.ZIP", "B.ZIP"});
        std::string queued = tree.read("work/UPCHK.DAT");
        console.lines.clear();
        // The log is appended to from case to case, so the lines of the case before would
        // otherwise show up in this comparison.
        fs::remove(tree.path("work/KORVEX.LOG"));
        check();
        EXPECT_EQ(shown(), c.shown);
        EXPECT_EQ(logged(), Lines{std::string(" Unable to run ") + c.program + ", A.ZIP NOT Checked! " + c.cause});
        EXPECT_EQ(folder("c/BBS/UP"), (Lines{"A.ZIP", "B.ZIP", "UPLOAD.LST"}));
        EXPECT_EQ(up("UPLOAD.LST"), entries);
        expectQueueLeft(queued, 0);
        // The working script is put back with its permission because the next case may need this
        // program: the second and third cases each replace just one of the two that an upload goes
        // through.
        tree.write(tool, script);
        fs::permissions(tree.path(tool), fs::perms::owner_all);
    }
}

// A parked original of an earlier repack stops the repack of that upload
// only; an upload named like the checker's own files stops none.
TEST_F(UploadCheckerTest, ADuplicateOrAParkedTmpFileStopsTheRepack) {
    // DUP.ARJ would become DUP.ZIP, which exists, and PARK.ARJ would have to be parked under a
    // name that is taken. OTHER.ARJ is queued last and shares the folder with files called $TMP$
    // and $COPY$, so its full repack shows that neither the two refusals nor those names hold it
    // up.
    tree.write("work/KORVEX.MSG", msg);
    upload("DUP.ARJ", "file A.TXT a\n");
    upload("DUP.ZIP", "already here");
    upload("PARK.ARJ", "file B.TXT b\n");
    upload("PARK.ARJ.$TMP$", "an earlier upload");
    upload("OTHER.ARJ", "file C.TXT c\n");
    upload("$TMP$", "a stranger's upload");
    upload("$COPY$", "another one");
    const std::string entries = rec("DUP.ARJ", "13", "12-21-93", "Dup") + rec("PARK.ARJ", "13", "12-21-93", "Park");
    listing(entries + rec("OTHER.ARJ", "13", "12-21-93", "Other"));
    queue({"DUP.ARJ", "PARK.ARJ", "OTHER.ARJ"});
    check();
    EXPECT_EQ(shown(), (Lines{"5 DUP.ARJ Passed Intregrity Check!", "5 DUP.ARJ Passed Virus Check!",
                              "4 *Unable to repack DUP.ARJ a duplicate file exist!",
                              "5 PARK.ARJ Passed Intregrity Check!", "5 PARK.ARJ Passed Virus Check!",
                              "4 *Unable to repack PARK.ARJ, C:\\BBS\\UP\\PARK.ARJ.$TMP$ is in the way!",
                              "5 OTHER.ARJ Passed Intregrity Check!", "5 OTHER.ARJ Passed Virus Check!",
                              "6 Repacking OTHER.ARJ in ZIP format!", "6 Adding DESC.SDI file to archive!",
                              "6 Adding ZIP Comment to archive!"}));
    // A duplicate is told on the console alone; the parked file is logged as well.
    EXPECT_EQ(logged(), Lines{" Unable to repack PARK.ARJ, C:\\BBS\\UP\\PARK.ARJ.$TMP$ is in the way!"});
    EXPECT_EQ(up("PARK.ARJ.$TMP$"), "an earlier upload");
    EXPECT_EQ(up("$TMP$"), "a stranger's upload");
    EXPECT_EQ(up("$COPY$"), "another one");
    // A refused repack ends the work on that upload: no description and no comment goes into the
    // original, and its entry keeps name and size.
    EXPECT_EQ(up("DUP.ARJ"), "file A.TXT a\n");
    EXPECT_EQ(up("PARK.ARJ"), "file B.TXT b\n");
    EXPECT_EQ(up("OTHER.ZIP"), "[C.TXT]\nc\r\n[DESC.SDI]\n" + padRight("Other", 40) + "\r\n[comment]\n" + msg);
    EXPECT_EQ(up("UPLOAD.LST"), entries + rec("OTHER.ZIP", sizeOf("OTHER.ZIP"), "12-21-93", "Other"));
    expectCleanEnd();
}

// The packer ends with code 2 before it writes or deletes anything. The pack call must be the last
// one, since a description or comment has no new archive to go into, and the entry must not be
// renamed to a FILE.ZIP that does not exist.
TEST_F(UploadCheckerTest, AFailedRepackKeepsTheOriginal) {
    tree.write("work/KORVEX.MSG", msg);
    tree.write("control/repack.rc", "2");
    upload("FILE.ARJ", "file A.TXT a\n");
    const std::string entry = rec("FILE.ARJ", "13", "12-21-93", "Tools");
    listing(entry);
    queue({"FILE.ARJ"});
    check();
    EXPECT_EQ(shown(), (Lines{"5 FILE.ARJ Passed Intregrity Check!", "5 FILE.ARJ Passed Virus Check!",
                              "6 Repacking FILE.ARJ in ZIP format!",
                              "4 *Problems repacking the archive FILE.ARJ, Original retained!"}));
    EXPECT_EQ(calls().back(), "PKZIP -M " + upHost() + "/FILE.ZIP *.*");
    EXPECT_EQ(folder("c/BBS/UP"), (Lines{"FILE.ARJ", "UPLOAD.LST"}));
    EXPECT_EQ(up("FILE.ARJ"), "file A.TXT a\n");
    EXPECT_EQ(up("UPLOAD.LST"), entry);
    expectCleanEnd();
}

// The upload's own type decides who tests and extracts it, the board's type who packs it, so a ZIP
// is repacked with LHA here. An empty comment command skips that step even though a message file
// exists.
TEST_F(UploadCheckerTest, AnLzhBoardRepacksAndSkipsTheEmptyCommentTemplate) {
    tree.write("work/KORVEX.MSG", msg);
    context->host = {"SysOp", "LZH", "LHA m ", ""};
    upload("FILE.ZIP", "file FILE_ID.DIZ x\n");
    listing(rec("FILE.ZIP", "19", "12-21-93", "Tools"));
    queue({"FILE.ZIP"});
    check();
    EXPECT_EQ(shown(), (Lines{"5 FILE.ZIP Passed Intregrity Check!", "5 FILE.ZIP Passed Virus Check!",
                              "6 Repacking FILE.ZIP in LZH format!"}));
    EXPECT_EQ(calls().back(), "LHA m " + upHost() + "/FILE.LZH *.*");
    EXPECT_EQ(up("FILE.LZH"), "[FILE_ID.DIZ]\nx\r\n");
    // The size 17 is that of the new archive: 14 bytes for the name in brackets with its line feed
    // and 3 for x with CR LF.
    EXPECT_EQ(up("UPLOAD.LST"), rec("FILE.LZH", "17", "12-21-93", "Tools"));
    expectCleanEnd();
}

// Neither trouble undoes the repack or keeps the record queued. The entry is reported under the
// new name, because the listing is updated after the repack. Without an entry there is no
// description text, so no DESC.SDI is added. The failing comment step ends before it appends,
// which leaves just the packed file in the archive.
TEST_F(UploadCheckerTest, AMissingEntryAndAFailedCommentAreReported) {
    tree.write("work/KORVEX.MSG", msg);
    tree.write("control/comment.rc", "3");
    upload("FILE.ARJ", "file A.TXT a\n");
    const std::string other = rec("OTHER.ZIP", "5", "12-21-93", "Other");
    listing(other);
    queue({"FILE.ARJ"});
    check();
    EXPECT_EQ(shown(), (Lines{"5 FILE.ARJ Passed Intregrity Check!", "5 FILE.ARJ Passed Virus Check!",
                              "6 Repacking FILE.ARJ in ZIP format!", "4 *File FILE.ZIP not found in " + listingPath,
                              "6 Adding ZIP Comment to archive!", "4 *Problems adding ZIP comment to FILE.ZIP"}));
    EXPECT_EQ(up("UPLOAD.LST"), other);
    EXPECT_EQ(up("FILE.ZIP"), "[A.TXT]\na\r\n");
    expectCleanEnd();
}

TEST_F(UploadCheckerTest, RecordsThatDoNotNameAQueuedUploadAreSkipped) {
    context->lists.acceptedExtensions = {"GIF"};
    upload("GOOD.GIF", "gif\r\n");
    tree.write("work/KORVEX.CFG", "config");
    // Each of the first five records breaks one rule: a path in the name, a device name, a name
    // that does not fit DOS, a folder that is no upload folder, and a listing that belongs to
    // another upload folder. The last record is valid and shows that skipping goes on to the next
    // one.
    tree.writeLines("work/UPCHK.DAT",
                    {"C:\\BBS\\UP,..\\KORVEX.CFG," + listingPath, "C:\\BBS\\UP,NUL," + listingPath,
                     "C:\\BBS\\UP,TOO LONG.NAME," + listingPath, "C:\\WORK,KORVEX.CFG," + listingPath,
                     "C:\\BBS\\UP,GOOD.GIF,C:\\BBS\\UP2\\UP2.LST", "C:\\BBS\\UP,GOOD.GIF," + listingPath});
    check();
    const Lines reasons{"Upload ..\\KORVEX.CFG skipped, not a plain DOS file name!",
                        "Upload NUL skipped, not a plain DOS file name!",
                        "Upload TOO LONG.NAME skipped, not a plain DOS file name!",
                        "Upload KORVEX.CFG skipped, C:\\WORK is not an upload directory!",
                        "Upload GOOD.GIF skipped, C:\\BBS\\UP2\\UP2.LST is not the upload listing of C:\\BBS\\UP!"};
    // Console and log share their wording and differ in what stands in front: the colour and an
    // asterisk on the console, a blank in the log.
    Lines expectedConsole, expectedLog;
    for (const auto& reason : reasons) {
        expectedConsole.push_back("4 *" + reason);
        expectedLog.push_back(" " + reason);
    }
    expectedConsole.push_back("5 GOOD.GIF Passed Virus Check!");
    expectedConsole.push_back("6 File GOOD.GIF excluded from archive reformat!");
    EXPECT_EQ(shown(), expectedConsole);
    EXPECT_EQ(logged(), expectedLog);
    // GOOD.GIF is named by two records but scanned once, for the valid one. No program was started
    // for a skipped record.
    EXPECT_EQ(calls(), Lines{"SCAN /A /NOMEM /NOEXPIRE *.*"});
    EXPECT_EQ(tree.read("work/KORVEX.CFG"), "config");
    expectCleanEnd();
}

// An upload over a limit says nothing about it: it stays as it is, queued
// again, while the rest are checked; the next run with a higher limit
// checks it.
TEST_F(UploadCheckerTest, AnUploadOverALimitStaysQueuedAndTheRestAreChecked) {
    // MANY.ZIP is 58 bytes long and breaks only the limit of 3 files, as it unpacks to 4. HUGE.TXT
    // is a single file and breaks only the limit of 1000 bytes, with 2000. OK.ZIP stays under both
    // and is queued last, so it shows that the run goes on.
    ProgramRules tight;
    tight.uploadMaxFiles = 3;
    tight.uploadMaxBytes = 1000;
    tight.uploadMaxBytesGiven = true;
    auto bounded = makeHostCommandInterpreter(*files, {tree.path("bin").string()}, tight);
    // The context gets a plain pointer and the test keeps the ownership, so it is pointed back at
    // the first interpreter before this one goes out of scope.
    context->commands = bounded.get();
    const std::string many = "file FILE_ID.DIZ a\nfile B.TXT b\nfile C.TXT c\nfile D.TXT d\n";
    upload("MANY.ZIP", many);
    upload("HUGE.TXT", std::string(2000, 'x'));
    upload("OK.ZIP", "file FILE_ID.DIZ ok\n");
    const std::string entries = rec("MANY.ZIP", "1", "12-21-93", "Many") + rec("HUGE.TXT", "2", "12-21-93", "Huge") +
                                rec("OK.ZIP", "3", "12-21-93", "Ok");
    listing(entries);
    queue({"MANY.ZIP", "HUGE.TXT", "OK.ZIP"});
    check();
    const std::string manyText =
        "MANY.ZIP NOT Checked, over a limit: PKUNZIP unpacked more than 3 files (KORVEX_UPLOAD_MAX_FILES); it stays "
        "queued";
    const std::string hugeText =
        "HUGE.TXT NOT Checked, over a limit: it is larger than 1000 bytes (KORVEX_UPLOAD_MAX_BYTES); it stays queued";
    EXPECT_EQ(shown(), (Lines{"5 MANY.ZIP Passed Intregrity Check!", "4 *" + manyText, "4 *" + hugeText,
                              "5 OK.ZIP Passed Intregrity Check!", "5 OK.ZIP Passed Virus Check!"}));
    EXPECT_EQ(logged(), (Lines{" " + manyText, " " + hugeText}));
    EXPECT_EQ(up("MANY.ZIP"), many);
    EXPECT_EQ(up("UPLOAD.LST"), entries);
    // Unlike a run that stops early, this one reaches the end of the queue. It is therefore
    // rewritten with just the two unchecked records, in their old order, and needs no progress
    // file. OK.ZIP is gone from it and will not be checked twice.
    EXPECT_EQ(tree.read("work/UPCHK.DAT"), crlfLines({"C:\\BBS\\UP,MANY.ZIP," + listingPath,
                                                      "C:\\BBS\\UP,HUGE.TXT," + listingPath}));
    EXPECT_FALSE(tree.exists("work/KORVEX.UPQ"));
    expectScratchGone();

    // The first interpreter was made without the tight rules, so both uploads now pass. HUGE.TXT
    // is then treated like any text file and repacked, which the first run must not have begun.
    context->commands = commands.get();
    console.lines.clear();
    check();
    EXPECT_EQ(shown(), (Lines{"5 MANY.ZIP Passed Intregrity Check!", "5 MANY.ZIP Passed Virus Check!",
                              "5 HUGE.TXT Passed Virus Check!", "6 Repacking HUGE.TXT in ZIP format!",
                              "6 Adding DESC.SDI file to archive!"}));
    expectCleanEnd();
}

// Names as DOS sees them: a lower-case extension is an archive type, the
// listing entry is found in any letter case, and a KORVEX.MSG inside an
// upload never becomes the board's comment.
TEST_F(UploadCheckerTest, NamesMatchInAnyCaseAndTheCommentIsTheSysops) {
    // Extraction puts the uploader's KORVEX.MSG into the scratch folder, which is the current
    // directory at that time. The comment must therefore come from the work folder's file and not
    // from a bare name looked up where the checker happens to stand.
    tree.write("work/KORVEX.MSG", msg);
    upload("old.arc", "file OLD.DOC text\n");
    upload("MSG.ZIP", "file FILE_ID.DIZ x\nfile KORVEX.MSG uploader\n");
    listing(rec("OLD.ARC", "18", "12-21-93", "Old archive") + rec("MSG.ZIP", "5", "12-21-93", "Message"));
    queue({"old.arc", "MSG.ZIP"});
    check();
    EXPECT_EQ(calls().front(), "PAK T " + upHost() + "/old.arc");
    // The new name keeps the letters of the queued file and takes the extension from the board's
    // type, so old.arc becomes old.ZIP even though the listing had OLD.ARC.
    EXPECT_EQ(up("UPLOAD.LST"),
              rec("old.ZIP", sizeOf("old.ZIP"), "12-21-93", "Old archive") +
                  rec("MSG.ZIP", sizeOf("MSG.ZIP"), "12-21-93", "Message"));
    EXPECT_EQ(up("MSG.ZIP"), "file FILE_ID.DIZ x\nfile KORVEX.MSG uploader\n[comment]\n" + msg);
    expectCleanEnd();
}

// A plain file holds the name of the scratch folder, so the folder cannot be made. Going on would
// let extraction, scan and packing act on the work folder, and a packer that moves files would
// take KORVEX.CFG along. The run has to end before the first program starts.
TEST_F(UploadCheckerTest, WithoutAScratchFolderNothingRunsInTheWorkFolder) {
    tree.write("work/$TMP", "a file in the way");
    tree.write("work/KORVEX.CFG", "config");
    upload("FILE.ZIP", "file A.TXT a\n");
    queue({"FILE.ZIP"});
    check();
    std::string scratch = tree.path("work").string() + "\\$TMP";
    // The error trap's lines with the path's, then why nothing was checked.
    ASSERT_EQ(console.lines.size(), 4u);
    std::string where = scratch + " is " + tree.path("work/$TMP").string() + "; it exists";
    EXPECT_EQ(shown()[2], "4 " + where);
    EXPECT_EQ(shown().back(), "4 *Unable to use " + scratch + ", uploads NOT checked!");
    // The log is compared raw because its second line is 14 blanks without a stamp, which the
    // helper for log lines does not accept.
    EXPECT_EQ(tree.read("work/KORVEX.LOG"),
              crlfLines({"12-21-1993 07:05:09 Situation 75 encountered in process 17", std::string(14, ' '),
                         "12-21-1993 07:05:09 " + where,
                         "12-21-1993 07:05:09 Unable to use " + scratch + ", uploads NOT checked!"}));
    EXPECT_EQ(calls(), Lines{});
    EXPECT_EQ(tree.read("work/$TMP"), "a file in the way");
    EXPECT_EQ(tree.read("work/KORVEX.CFG"), "config");
    EXPECT_EQ(up("FILE.ZIP"), "file A.TXT a\n");
    EXPECT_TRUE(tree.exists("work/UPCHK.DAT")) << "left for a run that can check it";
}

}  // namespace
}  // namespace korvex::test
