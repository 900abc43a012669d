/*
 * Feeds upload lines of a BBS log to handleUpload and checks what each leaves behind. The file
 * name is cut from the line and sought in the upload directories in their order; a hit puts a
 * record into UPCHK.DAT at once, and a name that is not found or not allowed is reported on the
 * console and in KORVEX.LOG. The entries for UPLOAD.DAT are only gathered at first, so
 * appendGatheredUploads has to run before that file is read. Uploads are written there and counted
 * for their uploader whether or not they could be queued.
 */
#include "filelib/upload_events.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "filelib/library_board.h"

namespace korvex::test {
namespace {

// The text before the name takes 20 characters, so the name starts in column 21. Spelling and
// blanks matter, since another spelling takes the path by column that is tested below.
std::string uploadLine(const std::string& name) { return "     Uploaded file: " + name; }

// Upload directories: EMPTY (no files), NONE (missing), UPLOADS and UPLOAD2,
// which both hold NEWSTUFF.ZIP.
class UploadEvents : public ::testing::Test {
protected:
    // The order of the directories is part of the test: the empty and the missing one come first,
    // so the search has to pass both before it reaches UPLOADS. Only UPLOAD2 holds OTHER.ZIP.
    void SetUp() override {
        std::filesystem::create_directories(run.tree.path("drive-c/BBS/EMPTY"));
        run.writeBbs("UPLOADS/NEWSTUFF.ZIP", "PK");
        run.writeBbs("UPLOAD2/NEWSTUFF.ZIP", "PK");
        run.writeBbs("UPLOAD2/OTHER.ZIP", "PK");
        run.context.fileAreas.uploadDirectories = {
            {"C:\\BBS\\EMPTY", "C:\\BBS\\FILES\\EMPTY.LST"},
            {"C:\\BBS\\NONE", "C:\\BBS\\FILES\\NONE.LST"},
            {"C:\\BBS\\UPLOADS", "C:\\BBS\\FILES\\UPLOADS.LST"},
            {"C:\\BBS\\UPLOAD2", "C:\\BBS\\FILES\\UP2.LST"},
        };
        run.context.options.checkUploads = true;
    }
    LibraryRun run;
};

TEST_F(UploadEvents, QueuedForTheFirstUploadDirectoryThatHoldsTheFile) {
    // The expected message holds host paths, and these depend on where the temporary tree was
    // made, so it is put together at run time.
    const std::string none = run.tree.path("drive-c/BBS/NONE").string();
    const std::string missingFolder = "C:\\BBS\\NONE is " + none + " (drive C: mapped to " +
                                      run.tree.path("drive-c").string() + "); there is no " + none;
    // The three names cover a file in two directories, where the earlier one wins, a file in the
    // last directory only, and a file in none.
    handleUpload(run.context, uploadLine("NEWSTUFF.ZIP"));
    handleUpload(run.context, uploadLine("OTHER.ZIP"));
    handleUpload(run.context, uploadLine("MISSING.ZIP"));
    appendGatheredUploads(run.context);

    EXPECT_EQ(run.readWork("UPCHK.DAT"), "C:\\BBS\\UPLOADS,NEWSTUFF.ZIP,C:\\BBS\\FILES\\UPLOADS.LST\r\n"
                                         "C:\\BBS\\UPLOAD2,OTHER.ZIP,C:\\BBS\\FILES\\UP2.LST\r\n");
    // MISSING.ZIP is listed here too, although it has no queue record.
    EXPECT_EQ(run.readBbs("UPLOAD.DAT"), "NEWSTUFF.ZIP    by Mary Quill            12-20-93 21:14\r\n"
                                         "OTHER.ZIP       by Mary Quill            12-20-93 21:14\r\n"
                                         "MISSING.ZIP     by Mary Quill            12-20-93 21:14\r\n");
    EXPECT_EQ(run.console.transcript(), "Upload:        NEWSTUFF.ZIP  by Mary Quill\n"
                                        "Upload:        OTHER.ZIP     by Mary Quill\n"
                                        "Upload:        MISSING.ZIP   by Mary Quill\n"
                                        "*MISSING.ZIP    not found in any authorized upolad directory!\n" +
                                            missingFolder + "\n");
    EXPECT_EQ(run.console.lines.back().colour, colour::red);
    // The folder that is not there is named once per run; each upload that
    // is not queued, every time.
    const std::string notQueued = logLine(" Upload MISSING.ZIP NOT queued, not found in any upload directory!");
    // The line for the upload comes before the one for the folder, the reverse of looking first
    // and reporting afterwards.
    EXPECT_EQ(run.readWork("KORVEX.LOG"), notQueued + logLine(" " + missingFolder));
    ASSERT_EQ(run.context.stats.topUploaders.entries.size(), 1u);
    EXPECT_EQ(run.context.stats.topUploaders.entries[0].name, "Mary Quill");
    // All three uploads count, including the one that was not found.
    EXPECT_EQ(run.context.stats.topUploaders.entries[0].count, 3);
    EXPECT_TRUE(run.context.stats.uploadsTallied);
    EXPECT_EQ(run.context.trap.currentFile2, "UPLOAD.DAT");
    // A second try adds one more line for the upload but none for the folder, which was already
    // named.
    handleUpload(run.context, uploadLine("MISSING.ZIP"));
    EXPECT_EQ(run.console.lines.back().text, "*MISSING.ZIP    not found in any authorized upolad directory!");
    EXPECT_EQ(run.readWork("KORVEX.LOG"), notQueued + logLine(" " + missingFolder) + notQueued);
}

TEST_F(UploadEvents, NameTakenFromTheLine) {
    struct Case {
        std::string line;
        std::string uploadDat;
    };
    // The cases show a trailing dot dropped, a long name cut to 15 characters (LONGFILENAME.ZI),
    // and a name that starts after a leading blank and ends at the next one, so "(Zmodem)" is not
    // part of it.
    const Case cases[] = {
        {uploadLine("README."), "README          by "},
        {uploadLine("LONGFILENAME.ZIPXYZ"), "LONGFILENAME.ZI by "},
        {uploadLine(" NEWSTUFF.ZIP  (Zmodem)"), "NEWSTUFF.ZIP    by "},
        // Without the text as written the name is taken from column 15 on.
        {"Uploaded File: NEWSTUFF.ZIP", "NEWSTUFF.ZIP    by "},
    };
    for (const auto& c : cases) {
        // With a new run for each case UPLOAD.DAT holds only the one upload, and its start can be
        // compared directly.
        LibraryRun fresh;
        handleUpload(fresh.context, c.line);
        appendGatheredUploads(fresh.context);
        // 19 characters are the name field of 15 and the " by " after it.
        EXPECT_EQ(fresh.readBbs("UPLOAD.DAT").substr(0, 19), c.uploadDat) << c.line;
    }
}

TEST_F(UploadEvents, WithoutUploadCheckingNothingIsQueuedOrWarned) {
    run.context.options.checkUploads = false;
    handleUpload(run.context, uploadLine("NEWSTUFF.ZIP"));
    handleUpload(run.context, uploadLine("MISSING.ZIP"));
    appendGatheredUploads(run.context);
    // No queue file may be created at all, not even an empty one, and the missing file brings no
    // warning.
    EXPECT_FALSE(run.workHas("UPCHK.DAT"));
    EXPECT_EQ(run.console.transcript(), "Upload:        NEWSTUFF.ZIP  by Mary Quill\n"
                                        "Upload:        MISSING.ZIP   by Mary Quill\n");
    // A record is 57 bytes: 15 for the name, 4 for " by ", 22 for the uploader, 14 for date and
    // time, and the line end.
    EXPECT_EQ(run.readBbs("UPLOAD.DAT").size(), 2u * 57);
}

TEST_F(UploadEvents, ExcludedUploaderIsQueuedButNotCounted) {
    // The entry QUILL is only a part of the caller's name and in other letter case, and the name
    // has blanks after it; the uploader must still be recognised as excluded.
    run.context.lists.exclusionList = {"QUILL"};
    run.context.callers.rows[1][field::name] = "Mary Quill  ";
    handleUpload(run.context, uploadLine("NEWSTUFF.ZIP"));
    appendGatheredUploads(run.context);
    EXPECT_EQ(run.readWork("UPCHK.DAT"), "C:\\BBS\\UPLOADS,NEWSTUFF.ZIP,C:\\BBS\\FILES\\UPLOADS.LST\r\n");
    EXPECT_EQ(run.readBbs("UPLOAD.DAT"), "NEWSTUFF.ZIP    by Mary Quill            12-20-93 21:14\r\n");
    EXPECT_TRUE(run.context.stats.topUploaders.entries.empty());
    EXPECT_FALSE(run.context.stats.uploadsTallied);
}

// An upload line with blanks before the name, or more after it, names the
// upload as the BBS wrote it.
TEST_F(UploadEvents, BlanksAroundTheNameDoNotKeepItFromTheQueue) {
    handleUpload(run.context, "     Uploaded file:   NEWSTUFF.ZIP   ");
    // The queue is read without a call to appendGatheredUploads, which does not write it.
    EXPECT_EQ(run.readWork("UPCHK.DAT"), "C:\\BBS\\UPLOADS,NEWSTUFF.ZIP,C:\\BBS\\FILES\\UPLOADS.LST\r\n");
}

// Every upload line that cannot be queued is named in KORVEX.LOG.
TEST_F(UploadEvents, NameThatIsNotAPlainDosNameIsNeverQueued) {
    // Each of these would name an existing file through the upload directory.
    run.writeBbs("SECRET.ZIP", "PK");
    run.writeBbs("UPLOADS/A B.ZIP", "PK");
    run.writeBbs("UPLOADS/A,B.ZIP", "PK");
    run.writeBbs("UPLOADS/AB.ZIP", "PK");
    run.writeBbs("UPLOADS/A.B.ZIP", "PK");
    run.writeBbs("UPLOADS/.PROFILE", "PK");
    const std::string names[] = {"..\\SECRET.ZIP", "../SECRET.ZIP", "\\BBS\\SECRET", "C:SECRET.ZIP", "A B.ZIP",
                                 "A,B.ZIP",        "A?.ZIP",        "*.*",          "A.B.ZIP",      ".PROFILE",
                                 "AB|.ZIP",        ".."};
    // Only the names are looked at here, not the folder that is not there.
    run.context.fileAreas.uploadDirectories.erase(run.context.fileAreas.uploadDirectories.begin() + 1);
    std::string expectedUploadDat;
    for (const auto& name : names) {
        // The log is removed before each name, so a line found in it can only belong to this
        // round.
        std::filesystem::remove(run.tree.path("work/KORVEX.LOG"));
        handleUpload(run.context, uploadLine(name));
        // Works out the name as handleUpload takes it: up to the first blank, then without one
        // trailing dot. "A B.ZIP" becomes "A" and ".." becomes ".".
        std::string taken = name.substr(0, name.find(' '));
        if (taken.back() == '.') taken.pop_back();
        expectedUploadDat +=
            (taken + std::string(15, ' ')).substr(0, 15) + " by Mary Quill            12-20-93 21:14\r\n";
        ASSERT_FALSE(run.console.lines.empty());
        EXPECT_EQ(run.console.lines.back().colour, colour::red) << name;
        EXPECT_NE(run.readWork("KORVEX.LOG").find(" Upload " + taken + " NOT queued, "), std::string::npos) << name;
    }
    // These are plain names of files that do exist, so only the comparison with the checker's own
    // names can refuse them. Two are in small letters, as letter case must not make a difference.
    for (const std::string own :
         {"$TMP$", "$copy$", "DESC.SDI", "T$", "$TMP.TMP", "$tmp.001", "KORVEX.MSG", "LIST.$$$"}) {
        run.writeBbs("UPLOADS/" + own, "PK");
        std::filesystem::remove(run.tree.path("work/KORVEX.LOG"));
        handleUpload(run.context, uploadLine(own));
        // The whole log is compared, so the reason must be this one and no second line may follow.
        EXPECT_EQ(run.readWork("KORVEX.LOG"),
                  logLine(" Upload " + own + " NOT queued, a name the upload check uses for its own files!"));
        expectedUploadDat += (own + std::string(15, ' ')).substr(0, 15) + " by Mary Quill            12-20-93 21:14\r\n";
    }
    appendGatheredUploads(run.context);
    // After 12 unsuitable names and 8 reserved ones the queue still does not exist, while all 20
    // uploads are in UPLOAD.DAT in the order they came.
    EXPECT_FALSE(run.workHas("UPCHK.DAT"));
    EXPECT_EQ(run.readBbs("UPLOAD.DAT"), expectedUploadDat);
}

}  // namespace
}  // namespace korvex::test
