/*
 * Checks how a KORVEX.DRV file becomes a map from drive letters to host folders, and how the file
 * system built on that map explains a path. Most tests write the file into a temporary tree, load
 * it with loadDriveMap and compare the map and the list of problems. The later tests also pass a
 * DriveMapSource, filled by loading and handed on to makeHostFileSystem, so that explanations can
 * quote the line that mapped a drive. That order, load first and then build, is required.
 */
#include "platform/drive_map.h"

#include <gtest/gtest.h>

#include "platform/failure.h"
#include "platform/text_files.h"
#include "support/fakes.h"

namespace korvex {
namespace {

TEST(DriveMap, ReadsLettersAndFoldersAndReportsBadLines) {
    test::TempTree tree;
    // The name is in small letters here, so the file must be found in any case. Line ends are
    // mixed on purpose.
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
    // A relative folder counts from the folder of the drive file: ../drive-d/ from work is drive-d
    // in the tree's root. Its trailing slash is kept.
    DriveMap expected{{'C', "/home/sysop/dos"},
                      {'D', tree.path("drive-d/").lexically_normal().string()},
                      {'E', "/srv/e"}};
    EXPECT_EQ(drives, expected);
    // Blank lines and comments, indented ones too, are passed over without a report. F: lacks a
    // folder, and 1 is not a letter.
    EXPECT_EQ(problems, (std::vector<std::string>{"KORVEX.DRV: line ignored: nonsense", "KORVEX.DRV: line ignored: F:",
                                                  "KORVEX.DRV: line ignored: 1: /x"}));
}

// A file of any size costs bounded memory: long lines are cut, and past the
// twentieth ignored line the rest are only counted.
TEST(DriveMap, LongLinesAndManyBadLinesStayBounded) {
    test::TempTree tree;
    std::string bytes = "C: /" + std::string(100000, 'c') + "\n";
    for (int k = 0; k < 25; ++k) bytes += "bad " + std::to_string(k) + "\r\n";
    // The last line has no line end and follows far more bad lines than are reported, yet it must
    // still map D:.
    tree.write("work/KORVEX.DRV", bytes + "D: /d");
    std::vector<std::string> problems;
    DriveMap drives = loadDriveMap(tree.path("work").string(), problems);
    // The cut counts the whole line: "C: /" takes 4 bytes, which leaves lineLimit - 4 letters. The
    // cut-off rest must not come back as a line of its own, or it would add a problem.
    EXPECT_EQ(drives.at('C'), "/" + std::string(lineLimit - 4, 'c'));
    EXPECT_EQ(drives.at('D'), "/d");
    // Of the 25 bad lines, 20 are quoted and one closing entry counts the other 5. Numbering
    // starts at 0, so the twentieth is "bad 19".
    ASSERT_EQ(problems.size(), 21u);
    EXPECT_EQ(problems[19], "KORVEX.DRV: line ignored: bad 19");
    EXPECT_EQ(problems[20], "KORVEX.DRV: 5 more lines ignored");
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
    // Both calls get the same folder: the first finds the drive file there, the second makes it
    // the current directory.
    auto fs = makeHostFileSystem(tree.path("work").string(), loadDriveMap(tree.path("work").string(), problems));
    EXPECT_TRUE(fs->exists("C:\\TRIBBS\\MWORK\\CALLERS.LOG"));
    EXPECT_EQ(fs->length("c:\\tribbs\\mwork\\callers.log"), 1);
}

}  // namespace
}  // namespace korvex

namespace korvex {
namespace {

// How a path resolved, for the line after a file that cannot be found or
// opened: each kind of mistake names its cause.
TEST(DriveMap, ExplainsHowEachPathResolved) {
    test::TempTree tree;
    tree.write("work/KORVEX.DRV", "\xEF\xBB\xBF; the emulator's drives\nC: ../drive-c\nE: ../missing-e  \n");
    tree.write("drive-c/TRIBBS/MWORK/CALLERS.LOG", "x");
    std::vector<std::string> problems;
    DriveMapSource source;
    std::string work = tree.path("work").string();
    DriveMap drives = loadDriveMap(work, problems, source);
    EXPECT_TRUE(problems.empty());
    auto fs = makeHostFileSystem(work, drives, source);
    std::string c = tree.path("drive-c").string();
    std::string e = tree.path("missing-e").string();
    // An explanation follows the path down to the first part that is missing or is not a folder,
    // and names that part. Parts found take the host's spelling, so tribbs becomes TRIBBS, while
    // the missing nwork stays as typed. A leading quote hides the drive letter, so that path is
    // taken as relative to the work folder.
    const std::pair<std::string, std::string> cases[] = {
        {"C:\\TRIBBS\\MWORK\\CALLERS.LOG",
         "C:\\TRIBBS\\MWORK\\CALLERS.LOG is " + c + "/TRIBBS/MWORK/CALLERS.LOG (drive C: mapped by KORVEX.DRV line 2 "
                                                 "\"C: ../drive-c\"); it exists"},
        {"c:\\tribbs\\nwork\\doors.mnu",
         "c:\\tribbs\\nwork\\doors.mnu is " + c + "/TRIBBS/nwork/doors.mnu (drive C: mapped by KORVEX.DRV line 2 "
                                                "\"C: ../drive-c\"); there is no " + c + "/TRIBBS/nwork"},
        {"D:\\FILES\\A.LST", "D:\\FILES\\A.LST is on drive D:, which no line of KORVEX.DRV maps (it maps C:, E:)"},
        {"E:\\BBS\\MWORK\\FAREA.DAT", "E:\\BBS\\MWORK\\FAREA.DAT is " + e + "/BBS/MWORK/FAREA.DAT (drive E: mapped by "
                                      "KORVEX.DRV line 3 \"E: ../missing-e\"); there is no " + e},
        {"\"C:\\TRIBBS\"\\MWORK\\CALLERS.LOG",
         "\"C:\\TRIBBS\"\\MWORK\\CALLERS.LOG is " + work + "/\"C:/TRIBBS\"/MWORK/CALLERS.LOG (from " + work +
             "); there is no " + work + "/\"C:; the path holds double quotes, which a DOS path never has: write it "
             "without them"},
        {"KORVEX.CFG", "KORVEX.CFG is " + work + "/KORVEX.CFG (from " + work + "); there is no " + work + "/KORVEX.CFG"},
        {"\\TRIBBS", "\\TRIBBS is /TRIBBS (\\ is the host's root: no mapped drive holds " + work + "); there is no /TRIBBS"},
        {"C:\\TRIBBS\\MWORK\\CALLERS.LOG\\X", "C:\\TRIBBS\\MWORK\\CALLERS.LOG\\X is " + c +
                                               "/TRIBBS/MWORK/CALLERS.LOG/X (drive C: mapped by KORVEX.DRV line 2 "
                                               "\"C: ../drive-c\"); " + c + "/TRIBBS/MWORK/CALLERS.LOG is not a folder"},
        {"C:\\TRIBBS\\NUL", "C:\\TRIBBS\\NUL is the null device"},
    };
    for (const auto& [path, explanation] : cases) EXPECT_EQ(fs->explainPath(path), explanation) << path;

    // Inside a mapped drive "\" is the root of that drive.
    auto onDriveC = makeHostFileSystem(tree.path("drive-c/TRIBBS").string(), drives, source);
    EXPECT_EQ(onDriveC->explainPath("\\TRIBBS\\MWORK\\CALLERS.LOG"),
              "\\TRIBBS\\MWORK\\CALLERS.LOG is " + c + "/TRIBBS/MWORK/CALLERS.LOG (\\ is the root of drive C:, mapped by "
              "KORVEX.DRV line 2 \"C: ../drive-c\"); it exists");

    // A failed open carries the same line.
    try {
        fs->openRead("D:\\FILES\\A.LST");
        // Without this line the test would pass silently if the open succeeded.
        ADD_FAILURE() << "opened a path on an unmapped drive";
    } catch (const Failure& failure) {
        // Index 2 is the case for D:\FILES\A.LST, so this entry of the table must keep its place.
        EXPECT_EQ(failure.explanation, cases[2].second);
    }
}

TEST(DriveMap, WithoutTheFileAPathOnADriveSaysSo) {
    test::TempTree tree;
    std::vector<std::string> problems;
    DriveMapSource source;
    std::string work = tree.path("work").string();
    // The folder is made but left empty, so the message blames the missing file and not a missing
    // line in it.
    std::filesystem::create_directories(work);
    DriveMap drives = loadDriveMap(work, problems, source);
    auto fs = makeHostFileSystem(work, drives, source);
    EXPECT_EQ(fs->explainPath("C:\\TRIBBS\\MWORK\\CALLERS.LOG"),
              "C:\\TRIBBS\\MWORK\\CALLERS.LOG is on drive C:, but there is no KORVEX.DRV in " + work + " to map it");
}

}  // namespace
}  // namespace korvex
