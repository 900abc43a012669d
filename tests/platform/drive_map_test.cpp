#include "platform/drive_map.h"

#include <gtest/gtest.h>

#include "support/fakes.h"

namespace korvex {
namespace {

TEST(DriveMap, ReadsLettersAndFoldersAndReportsBadLines) {
    test::TempTree tree;
    tree.write("work/korvex.drv",
               "; drives of the DOS emulator\r\n"
               "\r\n"
               "c: /home/sysop/dos\r\n"
               "  D:\t ../drive-d/  \r\n"
               "E:/srv/e\n"
               "nonsense\r\n"
               "F:\r\n"
               "1: /x\r\n"
               "   ; indented comment\r\n");
    std::vector<std::string> problems;
    DriveMap drives = loadDriveMap(tree.path("work").string(), problems);
    DriveMap expected{{'C', "/home/sysop/dos"},
                      {'D', tree.path("drive-d/").lexically_normal().string()},
                      {'E', "/srv/e"}};
    EXPECT_EQ(drives, expected);
    EXPECT_EQ(problems, (std::vector<std::string>{"KORVEX.DRV: line ignored: nonsense", "KORVEX.DRV: line ignored: F:",
                                                  "KORVEX.DRV: line ignored: 1: /x"}));
}

TEST(DriveMap, MissingFileIsAnEmptyMap) {
    test::TempTree tree;
    std::vector<std::string> problems;
    EXPECT_TRUE(loadDriveMap(tree.root().string(), problems).empty());
    EXPECT_TRUE(problems.empty());
}

TEST(DriveMap, MappedDriveReachesTheHostFolder) {
    test::TempTree tree;
    tree.write("work/KORVEX.DRV", "C: ../drive-c\r\n");
    tree.write("drive-c/TRIBBS/MWORK/CALLERS.LOG", "x");
    std::vector<std::string> problems;
    auto fs = makeHostFileSystem(tree.path("work").string(), loadDriveMap(tree.path("work").string(), problems));
    EXPECT_TRUE(fs->exists("C:\\TRIBBS\\MWORK\\CALLERS.LOG"));
    EXPECT_EQ(fs->length("c:\\tribbs\\mwork\\callers.log"), 1);
}

}  // namespace
}  // namespace korvex
