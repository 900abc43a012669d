// The demo board's file library as the demo relies on it.
#include <gtest/gtest.h>

#include "config/file_areas.h"
#include "config/host_data.h"
#include "filelib/area_search.h"
#include "filelib/library_board.h"

namespace korvex::test {
namespace {

// Ties the demo board's configuration to its files: what the readers make of the host data and
// area table must lead to listings, indexes and uploads that are really there. A demo file renamed
// or dropped from a listing fails here.
TEST(DemoAreas, HostDataAndAreasOfTheDemoBoard) {
    LibraryRun run(std::string(KORVEX_SOURCE_DIR) + "/examples/demo-bbs/drive-c");
    run.context.config.bbsDir = "C:\\TRIBBS\\";
    // Set before the area table is built, as the assertions below expect an upload directory in
    // it.
    run.context.options.checkUploads = true;
    readHostData(run.context);
    buildFileAreaTable(run.context);
    EXPECT_EQ(run.context.host.sysopName, "Hank Brovik");
    EXPECT_EQ(run.context.host.archiveExtension, "ZIP");

    const auto& areas = run.context.fileAreas.areas;
    ASSERT_EQ(areas.size(), 3u);
    EXPECT_EQ(areas[0].listingFile, "C:\\TRIBBS\\FILES\\GENERAL.LST");
    EXPECT_EQ(areas[1].indexFile, "C:\\TRIBBS\\FILES\\UTILS.IDX");
    ASSERT_EQ(run.context.fileAreas.uploadDirectories.size(), 1u);
    EXPECT_EQ(run.context.fileAreas.uploadDirectories[0].directory, "C:\\TRIBBS\\UPLOADS");
    EXPECT_EQ(run.context.fileAreas.uploadDirectories[0].listingFile, "C:\\TRIBBS\\FILES\\UPLOADS.LST");

    const std::vector<std::vector<std::string>> filesByArea = {
        {"PKZ204G.EXE", "TELIX351.ZIP", "DOOM19S.ZIP", "QMODEM45.ZIP"},
        {"4DOS55.ZIP", "LIST90.ZIP", "ARJ241A.EXE"},
        {"WOLF3D.ZIP", "JILL1.ZIP", "COMMANDR.ZIP"},
    };
    for (std::size_t a = 0; a < areas.size(); ++a) {
        for (const auto& name : filesByArea[a]) {
            EXPECT_EQ(searchListing(run.context, areas[a].listingFile, name), AreaFileSearch::holds) << name;
            // An area may come without an index; its listing alone is then searched. Where there
            // is an index, it must agree with the listing on every name.
            if (!areas[a].indexFile.empty()) {
                EXPECT_EQ(searchIndexFile(run.context, areas[a].indexFile, name), AreaFileSearch::holds) << name;
            }
        }
    }
    // An upload needs both halves: its entry in the upload listing and the file itself in the
    // upload folder.
    for (const auto& name : {"NEWSTUFF.ZIP", "README.TXT", "COOLGAME.ARJ"}) {
        EXPECT_EQ(searchListing(run.context, "C:\\TRIBBS\\FILES\\UPLOADS.LST", name), AreaFileSearch::holds) << name;
        EXPECT_TRUE(run.files->exists(std::string("C:\\TRIBBS\\UPLOADS\\") + name)) << name;
    }
}

}  // namespace
}  // namespace korvex::test
