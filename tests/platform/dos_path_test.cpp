#include "platform/dos_path.h"

#include <gtest/gtest.h>

namespace korvex {
namespace {

// The parts of a path by its text alone: "\", "/" and a drive's ":" end a
// folder; a letter other than a to z before ":" is no drive.
TEST(DosPath, PartsOfAPath) {
    struct Case {
        std::string_view path;
        std::optional<char> drive;
        std::string_view last;
        std::string_view folderWithSeparator;
        std::string_view folder;
    };
    const Case cases[] = {
        {"C:\\BBS\\FILES\\GAMES.LST", 'C', "GAMES.LST", "C:\\BBS\\FILES\\", "C:\\BBS\\FILES"},
        {"d:GAMES.LST", 'D', "GAMES.LST", "d:", "d:"},
        {"C:\\GAMES.LST", 'C', "GAMES.LST", "C:\\", "C:"},
        {"FILES/GAMES.LST", std::nullopt, "GAMES.LST", "FILES/", "FILES"},
        {"GAMES.LST", std::nullopt, "GAMES.LST", "", ""},
        {"\\GAMES.LST", std::nullopt, "GAMES.LST", "\\", ""},
        {"1:GAMES.LST", std::nullopt, "GAMES.LST", "1:", "1:"},
        {"\x84:GAMES.LST", std::nullopt, "GAMES.LST", "\x84:", "\x84:"},
        {"", std::nullopt, "", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(driveLetterOf(c.path), c.drive) << c.path;
        EXPECT_EQ(lastComponent(c.path), c.last) << c.path;
        EXPECT_EQ(folderWithSeparator(c.path), c.folderWithSeparator) << c.path;
        EXPECT_EQ(folderOf(c.path), c.folder) << c.path;
    }
}

// The folder to look names up in keeps a drive's or the root's separator.
TEST(DosPath, FolderAndNameForALookUp) {
    using Split = std::pair<std::string_view, std::string_view>;
    EXPECT_EQ(splitFolderAndName("C:\\BBS\\*.LST"), Split("C:\\BBS", "*.LST"));
    EXPECT_EQ(splitFolderAndName("C:\\*.LST"), Split("C:\\", "*.LST"));
    EXPECT_EQ(splitFolderAndName("\\*.LST"), Split("\\", "*.LST"));
    EXPECT_EQ(splitFolderAndName("C:*.LST"), Split("C:", "*.LST"));
    EXPECT_EQ(splitFolderAndName("*.LST"), Split("", "*.LST"));
}

}  // namespace
}  // namespace korvex
