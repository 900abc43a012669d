/*
 * Runs updateUploadEntry on a copy of a fixture listing in a temporary tree whose folder c serves
 * as drive C:. Each test calls it through edit, in update or remove mode, and compares the whole
 * listing byte for byte with a chain of record constants, so damage to a neighbouring entry shows
 * as well. The upload and scratch folders are then checked for leftovers, and the log where a
 * listing was missing or an earlier edit was interrupted. Edits within one test build on each
 * other, since they work on the same listing.
 */
#include "filelib/upload_entry.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/bytes.h"
#include "filelib/listing_records.h"
#include "support/fakes.h"

namespace korvex::test {
namespace {

namespace fs = std::filesystem;

// The records of tests/fixtures/upload/UPLOAD.LST, which ends in a stray
// end-of-file byte after the last whole record.
const std::string oldFile = rec("OLDFILE.ARJ", "1500", "12-01-93", "Old utilities, replaced by FILE.ARJ") +
                            more("see FILE.ARJ for the new version");
// The constants are in the order of the fixture, and the tests join them to spell the expected
// listing. A change to the fixture has to be made here as well.
const std::string fileArj = rec("FILE.ARJ", "1234", "12-20-93", "File tools for the sysop");
const std::string fileMore = more("Version 2.1, shareware") + more("Uploaded by: Jane Caller");
const std::string nextZip = rec("NEXT.ZIP", "999", "12-20-93", "Next door game");
const std::string lastLzh = rec("LAST.LZH", "42", "12-21-93", "Last upload of the day");
// This byte belongs to no record, yet it must still end the listing after each edit.
const std::string stray = "\x1a";

// Drive C: holds the upload folder UP with its listing; the current
// directory is the checker's scratch folder.
class UploadEntryTest : public ::testing::Test {
protected:
    UploadEntryTest() {
        fs::create_directories(tree.path("c/UP"));
        fs::create_directories(tree.path("work/$TMP"));
        tree.write("c/UP/UPLOAD.LST", fixture("upload/UPLOAD.LST"));
        // The scratch folder is the current directory, so DESC.SDI, named without a folder, is
        // written to work/$TMP.
        files = makeHostFileSystem(tree.path("work/$TMP").string(), {{'C', tree.path("c").string()}});
        commands = makeHostCommandInterpreter(*files, {});
        context = std::make_unique<RunContext>(Services{clock, console, keyboard, *files, commands.get()}, "");
        context->state.workDir = tree.path("work").string() + "\\";
        // An update gives the entry this extension and looks for the file under the new name:
        // FILE.ARJ becomes FILE.ZIP.
        context->host.archiveExtension = "ZIP";
        context->trap.arm();
    }

    // Folder and listing are fixed; the queued name is passed as base and extension, with the dot
    // in the extension and "" for none. The result tells whether the entry was found, not whether
    // anything in it changed.
    bool edit(EntryEdit mode, bool description, const std::string& base, const std::string& extension) {
        return updateUploadEntry(*context, mode, description, base, "C:\\UP", extension, "C:\\UP\\UPLOAD.LST");
    }
    std::string listing() const { return tree.read("c/UP/UPLOAD.LST"); }
    // A directory iterator gives names in no particular order, so they are sorted before they are
    // compared.
    std::vector<std::string> folder(const std::string& relative) const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(tree.path(relative))) names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }

    // The context is declared last and so destroyed first, while the file system and interpreter
    // it was given still exist.
    TempTree tree;
    FakeClock clock;
    FakeConsole console;
    FakeKeyboard keyboard;
    std::unique_ptr<FileSystem> files;
    std::unique_ptr<CommandInterpreter> commands;
    std::unique_ptr<RunContext> context;
};

TEST_F(UploadEntryTest, UpdateRenamesTheEntryAndTakesTheSizeFromTheDirectoryListing) {
    tree.write("c/UP/FILE.ZIP", std::string(4321, 'z'));
    EXPECT_TRUE(edit(EntryEdit::update, false, "FILE", ".ARJ"));
    // Only the name and the size differ, 1234 giving way to the 4321 bytes of the file. Date,
    // description and continuation lines are carried over.
    EXPECT_EQ(listing(), oldFile + rec("FILE.ZIP", "4321", "12-20-93", "File tools for the sysop") + fileMore +
                             nextZip + lastLzh + stray);
    EXPECT_EQ(folder("work/$TMP"), std::vector<std::string>{});  // T$ deleted, no DESC.SDI
    EXPECT_EQ(folder("c/UP"), (std::vector<std::string>{"FILE.ZIP", "UPLOAD.LST"}));
    EXPECT_EQ(context->trap.currentFile2, "C:\\UP\\UPLOAD.LST");
}

TEST_F(UploadEntryTest, UpdateWithADescriptionWritesItsLinesToDescSdi) {
    tree.write("c/UP/FILE.ZIP", std::string(77, 'z'));
    EXPECT_TRUE(edit(EntryEdit::update, true, "FILE", ".ARJ"));
    EXPECT_EQ(listing(), oldFile + rec("FILE.ZIP", "77", "12-20-93", "File tools for the sysop") + fileMore + nextZip +
                             lastLzh + stray);
    // The description of the name line comes first, then each continuation line, all padded to 40
    // bytes.
    EXPECT_EQ(tree.read("work/$TMP/DESC.SDI"),
              crlfLines({padRight("File tools for the sysop", 40), padRight("Version 2.1, shareware", 40),
                         padRight("Uploaded by: Jane Caller", 40)}));
    // The trap names the file handled last: DESC.SDI here, but the listing in an update without a
    // description.
    EXPECT_EQ(context->trap.currentFile2, "DESC.SDI");
}

TEST_F(UploadEntryTest, RemoveDropsTheNameLineAndItsContinuationLines) {
    EXPECT_TRUE(edit(EntryEdit::remove, false, "FILE", ".ARJ"));
    EXPECT_EQ(listing(), oldFile + nextZip + lastLzh + stray);
    EXPECT_EQ(folder("c/UP"), std::vector<std::string>{"UPLOAD.LST"});
}

TEST_F(UploadEntryTest, TheLastRecordOfTheListing) {
    // No name line follows the last record, only the stray byte, which must not be taken into the
    // description. The size also tries seven digits.
    tree.write("c/UP/LAST.ZIP", std::string(1234567, 'z'));
    EXPECT_TRUE(edit(EntryEdit::update, true, "LAST", ".LZH"));
    EXPECT_EQ(listing(), oldFile + fileArj + fileMore + nextZip +
                             rec("LAST.ZIP", "1234567", "12-21-93", "Last upload of the day") + stray);
    EXPECT_EQ(tree.read("work/$TMP/DESC.SDI"), crlfLines({padRight("Last upload of the day", 40)}));
    // The entry is now sought as .ZIP, because the update before has renamed it.
    EXPECT_TRUE(edit(EntryEdit::remove, false, "LAST", ".ZIP"));
    EXPECT_EQ(listing(), oldFile + fileArj + fileMore + nextZip + stray);
}

TEST_F(UploadEntryTest, OnlyANameLineThatStartsWithTheQueuedNameIsTheEntry) {
    // OLDFILE.ARJ and a description both hold "FILE.ARJ "; neither is FILE.ARJ's entry.
    tree.write("c/UP/UPLOAD.LST", oldFile + nextZip);
    EXPECT_FALSE(edit(EntryEdit::remove, false, "FILE", ".ARJ"));
    EXPECT_EQ(listing(), oldFile + nextZip);
    // A name without an extension is passed with an empty one. It is not found either, and
    // although a description is asked for, no DESC.SDI is left.
    EXPECT_FALSE(edit(EntryEdit::update, true, "GONE", ""));
    EXPECT_EQ(listing(), oldFile + nextZip);
    EXPECT_EQ(folder("c/UP"), std::vector<std::string>{"UPLOAD.LST"});
    EXPECT_EQ(folder("work/$TMP"), std::vector<std::string>{});
}

TEST_F(UploadEntryTest, WithoutADirectoryLineTheSizeStays) {
    // The entry is found, so the result is true. As it already has the board's extension and keeps
    // its size of 999, the listing must equal the fixture byte for byte.
    EXPECT_TRUE(edit(EntryEdit::update, false, "NEXT", ".ZIP"));  // NEXT.ZIP is not in the folder
    EXPECT_EQ(listing(), fixture("upload/UPLOAD.LST"));
}

TEST_F(UploadEntryTest, AMissingListingIsNotFoundAndStaysMissing) {
    fs::remove(tree.path("c/UP/UPLOAD.LST"));
    EXPECT_FALSE(edit(EntryEdit::remove, false, "FILE", ".ARJ"));
    // The failed edit must not create an empty listing.
    EXPECT_EQ(folder("c/UP"), std::vector<std::string>{});
    std::string host = tree.path("c/UP/UPLOAD.LST").string();
    // The log gives the DOS path along with the host path it was mapped to, so a wrong drive
    // mapping can be told from a file that is really missing.
    EXPECT_EQ(tree.read("work/KORVEX.LOG"),
              crlfLines({"12-21-1993 07:05:09 Situation 53 encountered in process 20", "              ",
                         "12-21-1993 07:05:09 C:\\UP\\UPLOAD.LST is " + host + " (drive C: mapped to " +
                             tree.path("c").string() + "); there is no " + host}));
}

TEST_F(UploadEntryTest, AnInterruptedEditIsRecoveredAndALeftOverIsKept) {
    // This is the state of a run that stopped after the listing had been moved to $TMP.TMP. The
    // next edit first puts it back under its own name and then removes NEXT.ZIP from it.
    fs::rename(tree.path("c/UP/UPLOAD.LST"), tree.path("c/UP/$TMP.TMP"));
    EXPECT_TRUE(edit(EntryEdit::remove, false, "NEXT", ".ZIP"));
    EXPECT_EQ(listing(), oldFile + fileArj + fileMore + lastLzh + stray);
    EXPECT_EQ(folder("c/UP"), std::vector<std::string>{"UPLOAD.LST"});

    // Now a listing exists beside the left-over, so the listing is used and the left-over is set
    // aside. As $TMP.001 is taken it becomes $TMP.002, and the older file is not overwritten.
    tree.write("c/UP/$TMP.TMP", "half a listing");
    tree.write("c/UP/$TMP.001", "an older one");
    EXPECT_TRUE(edit(EntryEdit::remove, false, "LAST", ".LZH"));
    EXPECT_EQ(listing(), oldFile + fileArj + fileMore + stray);
    EXPECT_EQ(tree.read("c/UP/$TMP.002"), "half a listing");
    EXPECT_EQ(tree.read("c/UP/$TMP.001"), "an older one");
    EXPECT_EQ(folder("c/UP"), (std::vector<std::string>{"$TMP.001", "$TMP.002", "UPLOAD.LST"}));
    // One line for each edit: the first left-over was restored, the second kept.
    EXPECT_EQ(tree.read("work/KORVEX.LOG"),
              crlfLines({"12-21-1993 07:05:09 Left-over C:\\UP\\$TMP.TMP of an earlier run restored as "
                         "C:\\UP\\UPLOAD.LST, which was missing",
                         "12-21-1993 07:05:09 Left-over C:\\UP\\$TMP.TMP of an earlier run kept as C:\\UP\\$TMP.002"}));
}

}  // namespace
}  // namespace korvex::test
