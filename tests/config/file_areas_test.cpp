/*
 * Checks the table of file areas that a run builds from the fixed-size records of FAREA.DAT,
 * together with the excluded areas of KORVEX.AFX, the watch list of KORVEX.CHK and, when uploads
 * are checked, the upload directories. Tests of the table write these files through a board, set
 * the options before the build and compare whole lists, so order counts as well as content. The
 * last two start the whole program to see when the phase runs and how it stops.
 */
#include "config/file_areas.h"

#include <gtest/gtest.h>

#include "filelib/library_board.h"

namespace korvex::test {
namespace {

std::vector<std::pair<std::string, std::string>> areasOf(const RunContext& context) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& area : context.fileAreas.areas) out.emplace_back(area.listingFile, area.indexFile);
    return out;
}

std::vector<std::pair<std::string, std::string>> uploadPairsOf(const RunContext& context) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& pair : context.fileAreas.uploadDirectories) out.emplace_back(pair.directory, pair.listingFile);
    return out;
}

using Pairs = std::vector<std::pair<std::string, std::string>>;

// The texts of a record stand as upload directory, listing file, upload listing and index file,
// followed by the flag. The last area has an index but no listing and is still taken.
const std::vector<AreaDefinition> fourAreasSecondFlagged = {
    {"C:\\UP", "C:\\FILES\\ONE.LST", "C:\\FILES\\UP.LST", "C:\\FILES\\ONE.IDX"},
    {"C:\\UP", "C:\\FILES\\CDROM.LST", "C:\\FILES\\UP.LST", "", 1},
    {"", "C:\\FILES\\THREE.LST", "", ""},
    {"", "", "", "C:\\FILES\\FOUR.IDX"},
};

TEST(FileAreas, FlaggedAreasAreTakenOnlyWhenConfiguredAndAPartialRecordIsIgnored) {
    for (bool includeFlagged : {false, true}) {
        LibraryRun run;
        // The 100 bytes after the last record are too few for another one, which would take 1280.
        run.writeBbs("MWORK/FAREA.DAT", areaFileBytes(fourAreasSecondFlagged) + std::string(100, 'x'));
        run.context.config.includeFlaggedAreas = includeFlagged;
        buildFileAreaTable(run.context);
        Pairs expected = {{"C:\\FILES\\ONE.LST", "C:\\FILES\\ONE.IDX"},
                          {"C:\\FILES\\THREE.LST", ""},
                          {"", "C:\\FILES\\FOUR.IDX"}};
        // The flagged area takes its place in file order, between the first and the third.
        if (includeFlagged) expected.insert(expected.begin() + 1, {"C:\\FILES\\CDROM.LST", ""});
        EXPECT_EQ(areasOf(run.context), expected) << includeFlagged;
        EXPECT_TRUE(run.context.fileAreas.uploadDirectories.empty()) << "collected only when checking uploads";
        EXPECT_EQ(run.context.trap.currentFile2, "FAREA.DAT");
    }
}

TEST(FileAreas, UploadDirectoriesOncePerPairAsRead) {
    LibraryRun run;
    // A pair needs both texts, so the C.LST and D.LST areas add none. B.LST repeats the first
    // pair, while G.LST shares its directory but names another listing and so counts as new.
    run.writeAreas({
        {"C:\\UP", "C:\\A.LST", "C:\\UP.LST", ""},
        {"C:\\UP", "C:\\B.LST", "C:\\UP.LST", ""},
        {"C:\\UP2", "C:\\C.LST", "", ""},
        {"", "C:\\D.LST", "C:\\UP3.LST", ""},
        {"C:\\UP4  ", "C:\\E.LST", "C:\\UP4.LST ", ""},
        {"C:\\UP4  ", "C:\\F.LST", "C:\\UP4.LST ", ""},
        {"C:\\UP", "C:\\G.LST", "C:\\OTHER.LST", ""},
    });
    run.context.options.checkUploads = true;
    buildFileAreaTable(run.context);
    // The duplicate test compares the texts before their trailing blanks go,
    // so a pair stored with blanks is never recognised again.
    EXPECT_EQ(uploadPairsOf(run.context), (Pairs{{"C:\\UP", "C:\\UP.LST"},
                                                 {"C:\\UP4", "C:\\UP4.LST"},
                                                 {"C:\\UP4", "C:\\UP4.LST"},
                                                 {"C:\\UP", "C:\\OTHER.LST"}}));
    // A repeated or incomplete pair affects only the upload directories; its area is still taken.
    EXPECT_EQ(run.context.fileAreas.areas.size(), 7u);
}

TEST(FileAreas, DriveDMappedOnlyWithTheSwitchAndOnlyForCapitalD) {
    const std::vector<AreaDefinition> areas = {
        {"D:\\UPLOADS", "D:\\FILES\\A.LST", "D:\\FILES\\UP.LST", "D:\\FILES\\A.IDX"},
        {"d:\\UPLOADS", "d:\\FILES\\B.LST", "E:\\UP.LST", "C:\\D:\\B.IDX"},
    };
    for (bool mapDriveD : {false, true}) {
        LibraryRun run;
        run.writeAreas(areas);
        run.context.options.checkUploads = true;
        run.context.options.mapDriveD = mapDriveD;
        buildFileAreaTable(run.context);
        Pairs expectedAreas = {{"D:\\FILES\\A.LST", "D:\\FILES\\A.IDX"}, {"d:\\FILES\\B.LST", "C:\\D:\\B.IDX"}};
        Pairs expectedPairs = {{"D:\\UPLOADS", "D:\\FILES\\UP.LST"}, {"d:\\UPLOADS", "E:\\UP.LST"}};
        if (mapDriveD) {
            // Only the drive letter and colon at the start are replaced, and the backslash after
            // them stays: D:\FILES\A.LST becomes \D\\FILES\A.LST. A D: further inside a path is
            // left alone.
            expectedAreas[0] = {"\\D\\\\FILES\\A.LST", "\\D\\\\FILES\\A.IDX"};
            expectedPairs[0] = {"\\D\\\\UPLOADS", "\\D\\\\FILES\\UP.LST"};
        }
        EXPECT_EQ(areasOf(run.context), expectedAreas) << mapDriveD;
        EXPECT_EQ(uploadPairsOf(run.context), expectedPairs) << mapDriveD;
    }
}

TEST(FileAreas, ExcludedAreasWatchListAndTheUploadQueue) {
    LibraryRun run;
    run.writeAreas({{"", "C:\\A.LST", "", ""}});
    // Numbers may be parted by commas, blanks or line ends. The watch list takes whole lines
    // instead: blanks and empty lines are kept, and the last line needs no line end.
    run.writeWork("KORVEX.AFX", "1\r\n2, 3\r\n4 5\r\n  12\r\n");
    run.writeWork("KORVEX.CHK", "DOOM\r\n\r\n wolf \r\nLAST");
    run.writeWork("UPCHK.DAT", "C:\\UP,OLD.ZIP,C:\\UP.LST\r\n");
    // Old entries are put in first so that the build is seen to replace both lists, not add to
    // them.
    run.context.fileAreas.excludedAreas = {99};
    run.context.fileAreas.watchList = {"stale"};
    buildFileAreaTable(run.context);
    EXPECT_EQ(run.context.fileAreas.excludedAreas, (std::vector<std::int32_t>{1, 2, 3, 4, 5, 12}));
    EXPECT_EQ(run.context.fileAreas.watchList, (std::vector<std::string>{"DOOM", "", " wolf ", "LAST"}));
    EXPECT_EQ(run.readWork("UPCHK.DAT"), "C:\\UP,OLD.ZIP,C:\\UP.LST\r\n") << "kept for the next check";
    EXPECT_EQ(run.context.trap.currentFile2, "KORVEX.CHK");
    EXPECT_FALSE(run.workHas("KORVEX.LOG"));
}

// The progress of a finished check whose queue is gone must not apply to
// the queue the scan is about to start; beside its queue it stays.
TEST(FileAreas, AProgressFileWithoutItsQueueIsRemoved) {
    for (bool queued : {false, true}) {
        LibraryRun run;
        run.writeAreas({{"", "C:\\A.LST", "", ""}});
        run.writeWork("KORVEX.UPQ", "2\r\ncheck\r\n0\r\n0\r\n\r\n");
        if (queued) run.writeWork("UPCHK.DAT", "C:\\UP,OLD.ZIP,C:\\UP.LST\r\n");
        buildFileAreaTable(run.context);
        EXPECT_EQ(run.workHas("KORVEX.UPQ"), queued);
        EXPECT_EQ(run.workHas("UPCHK.DAT"), queued);
    }
}

TEST(FileAreas, MissingReferenceFilesLeaveEmptyLists) {
    LibraryRun run;
    run.writeAreas({{"", "C:\\A.LST", "", ""}});
    // A missing file must still empty its list, and the quiet console shows that its absence is
    // not treated as a failure.
    run.context.fileAreas.excludedAreas = {99};
    run.context.fileAreas.watchList = {"stale"};
    buildFileAreaTable(run.context);
    EXPECT_TRUE(run.context.fileAreas.excludedAreas.empty());
    EXPECT_TRUE(run.context.fileAreas.watchList.empty());
    EXPECT_TRUE(run.console.lines.empty());
}

std::string numbers(int count) {
    std::string text;
    for (int n = 1; n <= count; ++n) text += std::to_string(n) + "\r\n";
    return text;
}

TEST(FileAreas, EntriesBeyondCapacityAreTrappedAndDropped) {
    LibraryRun run;
    run.writeAreas({{"", "C:\\A.LST", "", ""}});
    // The 51st number fails on both tries and is logged, and the list stays at 50. The first label
    // is empty, hence the 14 blanks before the file name.
    run.writeWork("KORVEX.AFX", numbers(51));
    buildFileAreaTable(run.context);
    EXPECT_EQ(run.context.fileAreas.excludedAreas.size(), 50u);
    EXPECT_EQ(run.context.fileAreas.excludedAreas.back(), 50);
    EXPECT_EQ(run.readWork("KORVEX.LOG"),
              logLine(" Situation 9 encountered in process 6") + std::string(14, ' ') + "KORVEX.AFX\r\n");

    // A new run starts the failure count at zero; a second logged overflow in the first one would
    // bring it to 4 and end that run.
    LibraryRun watching;
    watching.writeAreas({{"", "C:\\A.LST", "", ""}});
    std::string lines;
    for (int n = 1; n <= 21; ++n) lines += "WATCH" + std::to_string(n) + "\r\n";
    watching.writeWork("KORVEX.CHK", lines);
    buildFileAreaTable(watching.context);
    EXPECT_EQ(watching.context.fileAreas.watchList.size(), 20u);
    EXPECT_EQ(watching.context.fileAreas.watchList.back(), "WATCH20");
    EXPECT_EQ(watching.readWork("KORVEX.LOG"),
              logLine(" Situation 9 encountered in process 6") + std::string(14, ' ') + "KORVEX.CHK\r\n");
}

TEST(FileAreas, ASecondEntryBeyondCapacityEndsTheRun) {
    LibraryRun run;
    run.writeAreas({{"", "C:\\A.LST", "", ""}});
    // Numbers 51 and 52 both overflow, at two failures each, so the second is logged at a count of
    // 4.
    run.writeWork("KORVEX.AFX", numbers(52));
    EXPECT_THROW(buildFileAreaTable(run.context), RunEnded);
}

TEST(FileAreas, TextFieldWithoutEndIsTrappedAndItsAreaNotTaken) {
    LibraryRun run;
    std::string bytes =
        areaFileBytes({{"", "C:\\A.LST", "", ""}, {"", "C:\\B.LST", "", ""}, {"", "C:\\C.LST", "", ""}});
    // Records are 1280 bytes long, so this overwrites the second one from its offset 375 to its
    // end and leaves a text there without an end. The fixed size lets the third record still be
    // found.
    for (std::size_t i = 1280 + 375; i < 2 * 1280; ++i) bytes[i] = 'X';
    run.writeBbs("MWORK/FAREA.DAT", bytes);
    buildFileAreaTable(run.context);
    EXPECT_EQ(areasOf(run.context), (Pairs{{"C:\\A.LST", ""}, {"C:\\C.LST", ""}}));
    EXPECT_EQ(run.readWork("KORVEX.LOG"),
              logLine(" Situation 5 encountered in process 6") + std::string(14, ' ') + "FAREA.DAT\r\n");
}

// Whole runs: the phase runs only when it is needed, and stops the run when
// FAREA.DAT is missing.
class FileAreaRun : public ::testing::Test {
protected:
    void SetUp() override {
        // The empty third line leaves flagged areas off, and NONE fills the custom events.
        // CALLERS.LOG exists but is empty, and FAREA.DAT is left out, so a run that needs the
        // areas has to stop.
        tree.writeLines("work/KORVEX.CFG", {"Test BBS", "C:\\BBS", "", "LASTCALL", "TALLY", "NEWCALL", "TOP15",
                                            "HOURLY", "NONE", "NONE", "NONE"});
        tree.write("drive-c/BBS/MWORK/CALLERS.LOG", "");
        tree.write("work/UPCHK.DAT", "C:\\UP,OLD.ZIP,C:\\UP.LST\r\n");
        run.drives['C'] = tree.path("drive-c").string();
    }
    TempTree tree;
    InProcessRun run;
};

TEST_F(FileAreaRun, MissingAreaFileIsFatalStopFour) {
    // The switch makes the run need the area table. The fatal stop still returns 0, so the console
    // and the log have to tell it from a completed run.
    EXPECT_EQ(run.run(tree.path("work"), {"/D"}), 0);
    ASSERT_GE(run.console.lines.size(), 2u);
    std::string where = "C:\\BBS\\MWORK\\FAREA.DAT is " + tree.path("drive-c/BBS/MWORK/FAREA.DAT").string() +
                        " (drive C: mapped to " + tree.path("drive-c").string() + "); there is no " +
                        tree.path("drive-c/BBS/MWORK/FAREA.DAT").string();
    // The two lines of the stop are the last ones shown; the size asserted above keeps this from
    // reaching before the first line.
    auto stop = run.console.lines.end() - 2;
    EXPECT_EQ(stop->text, "Can NOT find FAREA.DAT! Program terminated!\a");
    EXPECT_EQ(stop->colour, colour::red);
    EXPECT_EQ(run.console.lines.back().text, where);
    EXPECT_EQ(run.console.lines.back().colour, colour::red);
    EXPECT_EQ(test::loggedLines(tree, "work/KORVEX.LOG"), logLine(" No FAREA.DAT found! Program terminated!") + logLine(" " + where));
    EXPECT_TRUE(tree.exists("work/UPCHK.DAT"));
}

TEST_F(FileAreaRun, FirstRunWithoutDownloadRecordingOrUploadCheckingSkipsThePhase) {
    // FAREA.DAT is missing here too, so the empty log shows that the run did not stop for it.
    EXPECT_EQ(run.run(tree.path("work"), {}), 0);
    EXPECT_EQ(test::loggedLines(tree, "work/KORVEX.LOG"), "");
    EXPECT_TRUE(tree.exists("work/UPCHK.DAT"));
}

}  // namespace
}  // namespace korvex::test
