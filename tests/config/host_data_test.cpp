/*
 * Covers the two values taken from the host board's SYSDAT1.DAT, the sysop name and the archive
 * extension, and the repack and comment commands chosen from that extension. The first tests each
 * build a LibraryRun, write a record or set the extension, call one function on its context and
 * compare the host fields, the error trap and the console. The HostDataRun fixture instead lays
 * out a small board in a temporary tree and starts a whole run on it, which shows that the warning
 * about an unknown extension depends on the switches.
 */
#include "config/host_data.h"

#include <gtest/gtest.h>

#include "filelib/library_board.h"

namespace korvex::test {
namespace {

// The two field members are std::string because the raw bytes may hold zeros, which a plain C
// string would end at.
struct HostDataCase {
    const char* title;
    std::string nameField;
    std::string extensionField;
    std::string sysopName;
    std::string archiveExtension;
};

TEST(HostData, NameUpToTheFirstZeroWithoutTrailingBlanksAndExtensionAsStored) {
    // Explicit lengths keep the zeros in the literals: "Hank Brovik" is 11 bytes, and with three
    // blanks and the zero the field is 15.
    const HostDataCase cases[] = {
        {"trailing blanks go", std::string("Hank Brovik   \0", 15), "ZIP", "Hank Brovik", "ZIP"},
        {"leading blanks stay", std::string("  Hank\0", 7), "ARJ", "  Hank", "ARJ"},
        {"empty name", std::string("\0", 1), "LZH", "", "LZH"},
        {"lower case and zeros kept", std::string("Ann\0", 4), std::string("ar\0", 3), "Ann", std::string("ar\0", 3)},
    };
    for (const auto& c : cases) {
        LibraryRun run;
        run.writeBbs("SYSDAT1.DAT", hostDataBytes(c.nameField, c.extensionField));
        readHostData(run.context);
        EXPECT_EQ(run.context.host.sysopName, c.sysopName) << c.title;
        EXPECT_EQ(run.context.host.archiveExtension, c.archiveExtension) << c.title;
        EXPECT_EQ(run.context.trap.currentFile1, "SYSDAT1.DAT") << c.title;
        EXPECT_FALSE(run.workHas("KORVEX.LOG")) << c.title;
    }
}

TEST(HostData, MissingFileGivesTheDefaultsSilently) {
    LibraryRun run;
    // Values other than the defaults go in first, so the test fails if the missing file merely
    // leaves the fields alone.
    run.context.host.sysopName = "stale";
    run.context.host.archiveExtension = "ARJ";
    readHostData(run.context);
    EXPECT_EQ(run.context.host.sysopName, "SysOp");
    EXPECT_EQ(run.context.host.archiveExtension, "ZIP");
    EXPECT_TRUE(run.console.lines.empty());
}

TEST(HostData, NameWithoutEndIsTrappedAndStaysEmpty) {
    LibraryRun run;
    std::string record = hostDataBytes("", "");
    // This fill leaves no zero from byte 41 to byte 255, so the name has no end. It also runs over
    // the extension at bytes 91 to 93, which is why that is put back afterwards.
    for (std::size_t i = 41; i < 256; ++i) record[i] = 'A';
    record.replace(91, 3, "ARJ");
    run.writeBbs("SYSDAT1.DAT", record);
    readHostData(run.context);
    EXPECT_EQ(run.context.host.sysopName, "");
    EXPECT_EQ(run.context.host.archiveExtension, "ARJ");
    EXPECT_EQ(run.readWork("KORVEX.LOG"),
              logLine(" Situation 5 encountered in process 1") + "SYSDAT1.DAT   \r\n");
    // The log has one entry but the count is 2: a failing step is tried again before it is logged,
    // and both failures count.
    EXPECT_EQ(run.context.trap.errorCount(), 2);
}

struct CommandsCase {
    std::string extension;
    const char* repack;
    const char* comment;
    bool warned;
};

TEST(ArchiverCommands, ChosenExactlyFromTheArchiveExtension) {
    // Matching is exact, so "zip" ends up with the ZIP commands only through the fallback and
    // therefore warns. LZH is a known type with an empty comment command, which is no reason for a
    // warning.
    const CommandsCase cases[] = {
        {"ZIP", "PKZIP -M ", "PKZIP  @1 -z < @2 ", false},
        {"ARJ", "ARJ m ", "ARJ C -z@1 @2 ", false},
        {"LZH", "LHA m ", "", false},
        {"PAK", "PAK M ", "PAK /h @1 < @2 ", false},
        {"ARC", "PAK M ", "PAK /h @1 < @2 ", false},
        {"SDN", "PAK M ", "PAK /h @1 < @2 ", false},
        {"zip", "PKZIP -M ", "PKZIP  @1 -z < @2 ", true},
        {"   ", "PKZIP -M ", "PKZIP  @1 -z < @2 ", true},
        {std::string(3, '\0'), "PKZIP -M ", "PKZIP  @1 -z < @2 ", true},
    };
    for (const auto& c : cases) {
        LibraryRun run;
        run.context.host.archiveExtension = c.extension;
        chooseArchiverCommands(run.context);
        EXPECT_TRUE(run.context.options.checkUploads) << c.extension;
        EXPECT_EQ(run.context.host.repackCommand, c.repack) << c.extension;
        EXPECT_EQ(run.context.host.commentCommand, c.comment) << c.extension;
        // The fallback changes the commands only; the extension that was read stays in the
        // context.
        EXPECT_EQ(run.context.host.archiveExtension, c.extension);
        if (c.warned) {
            // ASSERT stops the test here if nothing was shown, before lines[0] is read from an
            // empty vector.
            ASSERT_EQ(run.console.lines.size(), 1u) << c.extension;
            EXPECT_EQ(run.console.lines[0].text, "No default Archive extension set in TriBBS! ZIP used!");
            EXPECT_EQ(run.console.lines[0].colour, colour::red);
        } else {
            EXPECT_TRUE(run.console.lines.empty()) << c.extension;
        }
    }
}

// A whole run on a board whose SYSDAT1.DAT names the archive type in lower case.
class HostDataRun : public ::testing::Test {
protected:
    void SetUp() override {
        tree.writeLines("work/KORVEX.CFG", {"Test BBS", "C:\\BBS", "", "LASTCALL", "TALLY", "NEWCALL", "TOP15",
                                            "HOURLY", "NONE", "NONE", "NONE"});
        tree.write("drive-c/BBS/MWORK/CALLERS.LOG", "");
        tree.write("drive-c/BBS/MWORK/FAREA.DAT", areaFileBytes({{"", "C:\\BBS\\A.LST", "", ""}}));
        tree.write("drive-c/BBS/SYSDAT1.DAT", hostDataBytes(std::string("Hank\0", 5), "arj"));
        // Maps drive C: to the folder written above, so that C:\BBS in the configuration leads to
        // drive-c/BBS.
        run.drives['C'] = tree.path("drive-c").string();
    }
    // The first line with the warning's text decides: shown in another colour than red, it counts
    // as not warned.
    bool warned() const {
        for (const auto& line : run.console.lines) {
            if (line.text == "No default Archive extension set in TriBBS! ZIP used!") return line.colour == colour::red;
        }
        return false;
    }
    TempTree tree;
    InProcessRun run;
};

TEST_F(HostDataRun, UnknownArchiveTypeIsReportedOnlyWithUploadChecking) {
    // The switch works in lower case, and the warning leaves the exit code at 0.
    EXPECT_EQ(run.run(tree.path("work"), {"/u"}), 0);
    EXPECT_TRUE(warned());
}

TEST_F(HostDataRun, NoWarningWithoutUploadChecking) {
    EXPECT_EQ(run.run(tree.path("work"), {"/D"}), 0);
    EXPECT_FALSE(warned());
}

}  // namespace
}  // namespace korvex::test
