// Uploads through the whole utility with "/U": the scan queues what it finds
// in the upload folder, and the checker at the end of the run tests, scans,
// repacks or deletes each upload with fake archivers and a fake scanner.
#include <gtest/gtest.h>

#include <filesystem>

#include "driver/e2e_tree.h"

namespace korvex {
namespace {

namespace fs = std::filesystem;
using namespace e2e;
using test::crlfLines;

class UploadsRun : public ::testing::Test {
protected:
    void SetUp() override {
        uploadBoard(tree);
        tree.write("c/BBS/UP/NOTES.TXT", "notes\n");
        seenCallThen(tree, "work", "c/BBS/MWORK/CALLERS.LOG", {"****************************************",
                                                               "Eve Stone Logged on at 12-21-93 10:00, at 14400 baud",
                                                               "    Uploaded file: GOOD.ARJ",
                                                               "    Uploaded file: BAD.ZIP",
                                                               "    Uploaded file: MISSING.ZIP",
                                                               "    Uploaded file: NOTES.TXT",
                                                               "Eve Stone Logged off at 12-21-93 10:30"});

        installFakePrograms(tree);
    }

    Lines folder(const std::string& relative) const { return folderOf(tree, relative); }

    test::TempTree tree;
};

TEST_F(UploadsRun, AnUploadThatPassesIsRepackedAndOneWithAVirusIsDeletedWithItsEntry) {
    test::InProcessRun korvex;
    korvex.drives = {{'C', tree.path("c").string()}};
    korvex.programFolders = {tree.path("bin").string()};
    ASSERT_EQ(korvex.run(tree.path("work"), {"/U"}), 0);

    const std::string by = "by Eve Stone ";
    EXPECT_EQ(shown(korvex.console),
              (Lines{"2 " + fit("Eve Stone", 21) + " Logged on at 12-21-93 10:00 14400",
                     "2 Upload:        " + fit("GOOD.ARJ", 14) + by,
                     "2 Upload:        " + fit("BAD.ZIP", 14) + by,
                     "2 Upload:        " + fit("MISSING.ZIP", 14) + by,
                     "4 *" + fit("MISSING.ZIP", 15) + "not found in any authorized upolad directory!",
                     "2 Upload:        " + fit("NOTES.TXT", 14) + by,
                     "2 Logged off at 10:30",
                     "5 OLD.ZIP Passed Intregrity Check!",
                     "5 OLD.ZIP Passed Virus Check!",
                     "6 Adding DESC.SDI file to archive!",
                     "6 Adding ZIP Comment to archive!",
                     "5 GOOD.ARJ Passed Intregrity Check!",
                     "5 GOOD.ARJ Passed Virus Check!",
                     "6 Repacking GOOD.ARJ in ZIP format!",
                     "6 Adding DESC.SDI file to archive!",
                     "6 Adding ZIP Comment to archive!",
                     "5 BAD.ZIP Passed Intregrity Check!",
                     "4 *BAD.ZIP Failed Virus Check!",
                     "5 NOTES.TXT Passed Virus Check!",
                     "6 File NOTES.TXT excluded from archive reformat!"}));

    const std::string up = tree.path("c/BBS/UP").string() + "/";
    const std::string scan = "SCAN /A /NOMEM /NOEXPIRE *.*";
    // NOTES.TXT is no archive: the interpreter's own COPY puts it in the
    // scratch folder for the last scan. OLD.ZIP of the old queue is already
    // a ZIP: it gets its description and the comment.
    EXPECT_EQ(tree.read("control/CALLS"),
              "PKUNZIP -t " + up + "OLD.ZIP\nPKUNZIP -e " + up + "OLD.ZIP\n" + scan + "\nPKZIP -M " + up +
                  "OLD.ZIP DESC.SDI\nPKZIP " + up + "OLD.ZIP -z\n" + "ARJ t " + up + "GOOD.ARJ\nARJ e " + up + "GOOD.ARJ\n" + scan + "\nPKZIP -M " + up +
                  "GOOD.ZIP *.*\nPKZIP -M " + up + "GOOD.ZIP DESC.SDI\nPKZIP " + up + "GOOD.ZIP -z\n" +
                  "PKUNZIP -t " + up + "BAD.ZIP\nPKUNZIP -e " + up + "BAD.ZIP\n" + scan + "\n" + scan +
                  "\n");

    // GOOD.ARJ became GOOD.ZIP: its entry has the new name and the size of
    // the archive with its description and comment, as has OLD.ZIP's; the
    // entry of BAD.ZIP is gone with the file.
    auto sizeOf = [&](const std::string& name) { return std::to_string(tree.read("c/BBS/UP/" + name).size()); };
    EXPECT_EQ(tree.read("c/BBS/UP/UPLOAD.LST"), entry("GOOD.ZIP", sizeOf("GOOD.ZIP"), "12-21-93", "A good archive") +
                                                    more("Second line") +
                                                    entry("OLD.ZIP", sizeOf("OLD.ZIP"), "12-01-93", "Old"));
    EXPECT_EQ(tree.read("c/BBS/UP/GOOD.ZIP"), "[GOOD.TXT]\ngood stuff\n[DESC.SDI]\n" + fit("A good archive", 40) +
                                                  "\r\n" + fit("Second line", 40) + "\r\n[comment]\nWelcome\r\n");
    EXPECT_EQ(tree.read("c/BBS/UP/NOTES.TXT"), "notes\n");
    EXPECT_EQ(tree.read("c/BBS/UP/OLD.ZIP"),
              "old\n[DESC.SDI]\n" + fit("Old", 40) + "\r\n[comment]\nWelcome\r\n");
    EXPECT_EQ(folder("c/BBS/UP"), (Lines{"GOOD.ZIP", "NOTES.TXT", "OLD.ZIP", "UPLOAD.LST"}));
    EXPECT_EQ(folder("work"), (Lines{"KORVEX.ACX", "KORVEX.CFG", "KORVEX.FPR", "KORVEX.LOG", "KORVEX.MSG", "KORVEX.TIM",
                                     "KORVEX.UPL", "KORVEX.WRK"}));

    EXPECT_EQ(tree.read("work/KORVEX.LOG"),
              crlfLines({"12-21-1993 07:05:09 Upload MISSING.ZIP NOT queued, not found in any upload directory!",
                         "12-21-1993 07:05:09 BAD.ZIP Failed Virus Check, KILLED!",
                         "12-21-1993 07:05:09 Run done: 1 call(s) counted, 0 download(s), 4 upload(s) checked, 1 "
                         "failed, 0 left unchecked, 0 byte(s) trimmed, 0 second(s)"}));
    const std::string caller = " by " + fit("Eve Stone", 21) + " 12-21-93 10:00";
    EXPECT_EQ(tree.read("c/BBS/UPLOAD.DAT"), crlfLines({fit("GOOD.ARJ", 15) + caller, fit("BAD.ZIP", 15) + caller,
                                                        fit("MISSING.ZIP", 15) + caller,
                                                        fit("NOTES.TXT", 15) + caller}));
    EXPECT_EQ(tree.read("work/KORVEX.UPL"), crlfLines({"Eve Stone, 4 "}));
    // No downloads: the top 15 bulletin needs all three tables.
    EXPECT_FALSE(tree.exists("c/BBS/DISPLAY/TOP.BBS"));
}

// A first run with "/U": the file areas are read for the uploads, so the
// downloads of the whole log are counted too, but no listing is edited
// without "/D". DOOM.ARJ is listed nowhere and counts as DOOM.ZIP.
TEST_F(UploadsRun, AFreshStartChecksItsUploadsAndCountsDownloadsWithoutEditingListings) {
    fs::remove(tree.path("work/KORVEX.WRK"));
    fs::remove(tree.path("work/UPCHK.DAT"));
    const std::string games = entry("DOOM.ZIP", "2393061", "12-10-93", "Doom shareware");
    tree.write("c/BBS/FILES/GAMES.LST", games);
    tree.writeLines("c/BBS/MWORK/CALLERS.LOG", {"****************************************",
                                                "Eve Stone Logged on at 12-21-93 10:00, at 14400 baud",
                                                "    Downloaded file: DOOM.ARJ     (Zmodem)",
                                                "    Uploaded file: BAD.ZIP",
                                                "Eve Stone Logged off at 12-21-93 10:30"});
    test::InProcessRun korvex;
    korvex.drives = {{'C', tree.path("c").string()}};
    korvex.programFolders = {tree.path("bin").string()};
    ASSERT_EQ(korvex.run(tree.path("work"), {"/U"}), 0);

    EXPECT_EQ(shown(korvex.console),
              (Lines{"2 Download:      DOOM.ZIP      by Eve Stone  From C:\\BBS\\FILES\\GAMES.LST",
                     "2 Upload:        " + fit("BAD.ZIP", 14) + "by Eve Stone ", "5 BAD.ZIP Passed Intregrity Check!",
                     "4 *BAD.ZIP Failed Virus Check!"}));
    const std::string up = tree.path("c/BBS/UP").string() + "/";
    EXPECT_EQ(tree.read("control/CALLS"), "PKUNZIP -t " + up + "BAD.ZIP\nPKUNZIP -e " + up +
                                              "BAD.ZIP\nSCAN /A /NOMEM /NOEXPIRE *.*\n");
    EXPECT_EQ(tree.read("c/BBS/FILES/GAMES.LST"), games);
    EXPECT_EQ(tree.read("work/KORVEX.FIL"), crlfLines({"DOOM.ZIP, 1 "}));
    EXPECT_EQ(tree.read("work/KORVEX.DLD"), crlfLines({"Eve Stone, 1 "}));
    EXPECT_EQ(tree.read("work/KORVEX.UPL"), crlfLines({"Eve Stone, 1 "}));
    EXPECT_TRUE(tree.exists("c/BBS/DISPLAY/TOP.BBS"));
    EXPECT_EQ(tree.read("c/BBS/UP/UPLOAD.LST"), entry("GOOD.ARJ", "11", "12-21-93", "A good archive") +
                                                    more("Second line") + entry("OLD.ZIP", "4", "12-01-93", "Old"));
    EXPECT_EQ(folder("c/BBS/UP"), (Lines{"GOOD.ARJ", "NOTES.TXT", "OLD.ZIP", "UPLOAD.LST"}));
    EXPECT_EQ(test::loggedLines(tree, "work/KORVEX.LOG"), crlfLines({"12-21-1993 07:05:09 BAD.ZIP Failed Virus Check, KILLED!"}));
    EXPECT_FALSE(tree.exists("work/UPCHK.DAT"));
    EXPECT_FALSE(tree.exists("work/$TMP"));
}

// Through the built binary: a night whose scanner cannot work leaves the
// queue waiting; "/F /U" scans the whole log again without queuing its
// uploads a second time; then NOTES.TXT is moved away, and the night that
// can check finds it gone: reported so, not as failed or killed, and every
// other upload is checked once.
TEST_F(UploadsRun, AFreshStartOverAWaitingQueueQueuesEachUploadOnceAndAGoneUploadIsNotKilled) {
    tree.write("work/KORVEX.DRV", "C: ../c\r\n");
    const std::string fakeScanner = tree.read("bin/SCAN");
    tree.write("bin/SCAN", "#!/bin/sh\necho 'no signatures' >&2\nexit 127\n");
    auto korvex = [&](const std::string& switches) {
        return test::runCommand("cd '" + tree.path("work").string() + "' && PATH='" + tree.path("bin").string() +
                                ":'\"$PATH\" '" + KORVEX_BINARY + "' " + switches + " 2>&1");
    };
    const std::string queue = crlfLines({"C:\\BBS\\UP,OLD.ZIP," + uploadListing, "C:\\BBS\\UP,GOOD.ARJ," + uploadListing,
                                         "C:\\BBS\\UP,BAD.ZIP," + uploadListing,
                                         "C:\\BBS\\UP,NOTES.TXT," + uploadListing});
    ASSERT_EQ(korvex("/U").exitCode, 0);
    EXPECT_EQ(tree.read("work/UPCHK.DAT"), queue);
    ASSERT_EQ(korvex("/F /U").exitCode, 0);
    EXPECT_EQ(tree.read("work/UPCHK.DAT"), queue);

    tree.write("bin/SCAN", fakeScanner);
    fs::rename(tree.path("c/BBS/UP/NOTES.TXT"), tree.path("c/BBS/NOTES.TXT"));
    fs::remove(tree.path("work/KORVEX.LOG"));
    std::string console = korvex("/U").console;
    EXPECT_NE(console.find("*Upload NOTES.TXT is gone from C:\\BBS\\UP, NOT Checked!"), std::string::npos) << console;
    Lines log = linesOf(test::loggedLines(tree, "work/KORVEX.LOG"));
    ASSERT_EQ(log.size(), 2U) << tree.read("work/KORVEX.LOG");
    EXPECT_EQ(log[0].substr(19), " BAD.ZIP Failed Virus Check, KILLED!");
    EXPECT_EQ(log[1].substr(19), " Upload NOTES.TXT is gone from C:\\BBS\\UP, NOT Checked!");
    // Each upload still there is tested once (the programs run confined, so
    // their own record of calls cannot be kept outside $TMP: the console's
    // lines tell).
    for (const char* tested : {"OLD.ZIP Passed Intregrity Check!", "GOOD.ARJ Passed Intregrity Check!",
                               "BAD.ZIP Passed Intregrity Check!"}) {
        std::size_t first = console.find(tested);
        EXPECT_NE(first, std::string::npos) << tested;
        EXPECT_EQ(console.find(tested, first + 1), std::string::npos) << tested;
    }
    EXPECT_FALSE(tree.exists("work/UPCHK.DAT"));
    EXPECT_EQ(folder("c/BBS/UP"), (Lines{"GOOD.ZIP", "OLD.ZIP", "UPLOAD.LST"}));
}

}  // namespace
}  // namespace korvex
