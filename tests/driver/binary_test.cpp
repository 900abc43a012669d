// The built binary, started in a temporary BBS tree.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sys/stat.h>
#include <sys/wait.h>

#include "driver/e2e_tree.h"
#include "support/fakes.h"

namespace korvex {
namespace {

using test::crlfLines;
using test::runBinary;

// Starts the compiled program as a child process in a temporary directory tree and checks its exit
// code, its console text and the files it leaves. The fixture lays out a work folder and a drive-c
// folder joined by a drive map, but no caller log, so a test that wants a complete run writes one
// first. Several tests take a snapshot of the tree before the start and compare it afterwards,
// which shows files changed or created by surprise.
constexpr const char* banner = "Brovik's-Utility V3.06\n\n";


// Standard output alone, standard error dropped.
std::string standardOutput(const std::filesystem::path& workFolder) {
    // The && keeps the program from starting in the wrong folder when cd fails, and the single
    // quotes let both paths hold spaces.
    return test::commandOutput("cd '" + workFolder.string() + "' && '" + KORVEX_BINARY + "' 2>/dev/null");
}

struct BinaryBoard : ::testing::Test {
    test::TempTree tree;
    BinaryBoard() {
        // The board's home is given as a DOS path, so it can be reached only through the map in
        // KORVEX.DRV. LASTCALL is the base name of a bulletin that a run writes as
        // DISPLAY/LASTCALL.BBS.
        tree.writeLines("work/KORVEX.CFG", {"Night Owl BBS", "C:\\TRIBBS", "OK", "LASTCALL", "TALLY", "NEWCALL",
                                            "TOP15", "HOURLY", "Ch = Chat", "NONE", "NONE"});
        // The target is relative to the work folder: from work, ../drive-c is the drive-c folder
        // at the root of the tree.
        tree.write("work/KORVEX.DRV", "C: ../drive-c\r\n");
        // Gives the board its DISPLAY folder but no MWORK folder, a gap that the test of the
        // missing caller log relies on.
        tree.write("drive-c/TRIBBS/DISPLAY/README.TXT", "bulletins\r\n");
    }
};

TEST_F(BinaryBoard, RunsOnADosTreeThroughTheDriveMap) {
    // The log has to exist, or the run stops early; being empty, it gives the run no call to
    // count.
    tree.write("drive-c/TRIBBS/MWORK/CALLERS.LOG", "");
    auto before = tree.snapshot();
    auto result = runBinary(tree.path("work"), "/l /h07");
    EXPECT_EQ(result.exitCode, 0);
    // Searching backwards from position 0 can match only at the very start, so this is a test for
    // a prefix.
    EXPECT_EQ(result.console.rfind(banner, 0), 0u) << result.console;
    EXPECT_EQ(result.console.find('\x1b'), std::string::npos);
    EXPECT_EQ(test::loggedLines(tree, "work/KORVEX.LOG"), "");
    // KORVEX.LOG is the one file that may differ. Its text depends on the clock, so the actual
    // content is copied into the expected snapshot before the trees are compared.
    before["work/KORVEX.LOG"] = tree.read("work/KORVEX.LOG");
    EXPECT_EQ(tree.snapshot(), before);
}

TEST_F(BinaryBoard, MissingCallerLogStopsWithItsLogLine) {
    auto result = runBinary(tree.path("work"), "/T0");
    EXPECT_EQ(result.exitCode, 0);
    // The expected line gives the DOS path, the host path it maps to with the map line
    // responsible, and the first folder on that path that is absent. Here that is MWORK, because
    // the fixture created only DISPLAY below TRIBBS.
    const std::string where = "C:\\TRIBBS\\MWORK\\CALLERS.LOG is " + tree.path("drive-c/TRIBBS/MWORK/CALLERS.LOG").string() +
                              " (drive C: mapped by KORVEX.DRV line 1 \"C: ../drive-c\"); there is no " +
                              tree.path("drive-c/TRIBBS/MWORK").string();
    const std::string stop = "Can NOT find the CALLERS.LOG! Program terminated!\x07\n" + where + "\n";
    // Without this check a shorter console would make the subtraction below wrap around and substr
    // throw. Only the end of the output is compared, so text before the stop is left open.
    ASSERT_GE(result.console.size(), stop.size());
    EXPECT_EQ(result.console.substr(result.console.size() - stop.size()), stop);
    EXPECT_EQ(result.console.find('\x1b'), std::string::npos);
    std::string log = tree.read("work/KORVEX.LOG");
    const std::string text = " No CALLERS.LOG found! Program terminated!\r\n";
    // The log must hold exactly two lines, each opening with a stamp of 19 characters. The 20 is
    // the second stamp and the blank after it, the final 2 its line end. The first message has 44
    // characters with its own line end, so the second line starts at 63 and its message at 82.
    ASSERT_EQ(log.size(), 19 + text.size() + 20 + where.size() + 2);
    EXPECT_EQ(log.substr(19, text.size()), text);
    EXPECT_EQ(log.substr(19 + text.size() + 19), " " + where + "\r\n");
    // The digits of the stamp change with the clock, so only its separators are checked: two
    // dashes in the date, a blank, then two colons in the time.
    EXPECT_EQ(log[2], '-');
    EXPECT_EQ(log[5], '-');
    EXPECT_EQ(log[10], ' ');
    EXPECT_EQ(log[13], ':');
    EXPECT_EQ(log[16], ':');
}

TEST_F(BinaryBoard, MissingConfigurationPrintsOnlyTheBannerAndTheStop) {
    // The file goes before the snapshot is taken, so that its removal does not show up as a change
    // made by the run.
    std::filesystem::remove(tree.path("work/KORVEX.CFG"));
    auto before = tree.snapshot();
    auto result = runBinary(tree.path("work"), "");
    EXPECT_EQ(result.exitCode, 0);
    std::string work = tree.path("work").string();
    EXPECT_EQ(result.console, std::string(banner) + "Unable to find KORVEX.CFG!\nKORVEX.CFG is " + work +
                                  "/KORVEX.CFG (from " + work + "); there is no " + work + "/KORVEX.CFG\n");
    // Not even KORVEX.LOG is created here, unlike the stop for a missing caller log, which is
    // logged.
    EXPECT_EQ(tree.snapshot(), before);
}

TEST_F(BinaryBoard, HelpAndVersionTouchNoFile) {
    auto before = tree.snapshot();
    // The inner quotes keep the shell from treating the question mark as a wildcard.
    for (const char* argument : {"--help", "'/?'"}) {
        auto result = runBinary(tree.path("work"), argument);
        EXPECT_EQ(result.exitCode, 0) << argument;
        for (const char* topic : {"/T", "/ST", "/H", "/U", "KORVEX.CFG", "KORVEX.DRV", "KORVEX.LOG", "Exit codes"}) {
            EXPECT_NE(result.console.find(topic), std::string::npos) << argument << " " << topic;
        }
        EXPECT_EQ(result.console.find("Brovik's-Utility V3.06\n\n"), std::string::npos);
    }
    auto version = runBinary(tree.path("work"), "--version");
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.console, std::string("korvex ") + KORVEX_VERSION + " (Brovik's-Utility V3.06)\n");
    EXPECT_EQ(tree.snapshot(), before);

    // With another argument beside it, --help is just text on the line.
    auto run = runBinary(tree.path("work"), "--help /L");
    EXPECT_EQ(run.console.rfind(banner, 0), 0u);
    // The board has no CALLERS.LOG, so this run stops early, but the log file it leaves shows that
    // it was a real start. The snapshot above proved that help alone leaves none.
    EXPECT_TRUE(tree.exists("work/KORVEX.LOG"));
}

// "-C DIR" and "--work-dir DIR" run in DIR as a start there does; DIR's
// name is no part of the switches ("/T0" in it is no bad trim option).
TEST_F(BinaryBoard, WorkFolderNamedOnTheCommandLine) {
    tree.write("drive-c/TRIBBS/MWORK/CALLERS.LOG",
               crlfLines({"****************", "Ann Lee Logged on at 12-21-93 09:00, at 14400 baud",
                          "    Read bulletin 1", "Ann Lee Logged off at 12-21-93 09:30"}));
    // The map needs an absolute target because the work folder is about to be copied: from
    // sysop/T0 the relative ../drive-c would mean sysop/drive-c. Both copies now read the same
    // caller log.
    tree.write("work/KORVEX.DRV", "C: " + tree.path("drive-c").string() + "\r\n");
    test::TempTree elsewhere;
    std::filesystem::create_directories(elsewhere.path("sysop"));
    // The copy is made before the first start, so it holds no saved statistics and begins from the
    // same state as the original.
    std::filesystem::copy(tree.path("work"), elsewhere.path("sysop/T0"));
    auto started = runBinary(tree.path("work"), "/L");
    for (const std::string& option : {"-C '" + elsewhere.path("sysop/T0").string() + "'",
                                      std::string("--work-dir sysop/T0"), std::string("--work-dir=sysop/T0")}) {
        SCOPED_TRACE(option);
        // Files left by the previous spelling of the option would make the next run continue from
        // a saved position instead of reading the whole log. On the first turn there is nothing to
        // remove, which is no error.
        for (const char* name : {"KORVEX.WRK", "KORVEX.TIM", "KORVEX.FPR", "KORVEX.LOG"}) {
            std::filesystem::remove(elsewhere.path(std::string("sysop/T0/") + name));
        }
        auto named = test::runProgram(KORVEX_BINARY, elsewhere.root(), option + " /L");
        EXPECT_EQ(named.exitCode, started.exitCode);
        EXPECT_EQ(named.console, started.console);
        EXPECT_EQ(elsewhere.read("sysop/T0/KORVEX.WRK"), tree.read("work/KORVEX.WRK"));
        EXPECT_EQ(test::loggedLines(elsewhere, "sysop/T0/KORVEX.LOG"), "");
    }
    auto before = elsewhere.snapshot();
    auto missing = test::runProgram(KORVEX_BINARY, elsewhere.root(), "-C nowhere /L");
    EXPECT_EQ(missing.exitCode, 2);
    // Only the beginning is compared; the reason after the colon is left open.
    EXPECT_EQ(missing.console.rfind("korvex: cannot start in the work folder nowhere: ", 0), 0u) << missing.console;
    EXPECT_EQ(test::runProgram(KORVEX_BINARY, elsewhere.root(), "-C").exitCode, 2);
    EXPECT_EQ(elsewhere.snapshot(), before);
}

// The line of examples/nightly/korvex.cron without its five time fields,
// with the binary and the work folder of a test in place of the example's.
std::string cronCommand(const std::string& binary, const std::string& workFolder) {
    std::ifstream file(std::string(KORVEX_SOURCE_DIR) + "/examples/nightly/korvex.cron");
    std::string line;
    // The loop has no body: it stops with the first line that is neither empty nor a comment still
    // in the variable.
    while (std::getline(file, line) && (line.empty() || line[0] == '#')) {
    }
    std::size_t command = 0;
    // Each turn moves to the character after the next blank. For "30 4 * * * cmd" the position
    // goes 3, 5, 7, 9, 11, which is where cmd begins. The fields must therefore be separated by
    // single blanks.
    for (int field = 0; field < 5; ++field) command = line.find(' ', command) + 1;
    line.erase(0, command);
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"/usr/local/bin/korvex", binary},
                                   std::pair<std::string, std::string>{"/home/sysop/korvex", workFolder}}) {
        // Each search starts again at the front of the line, so the loop ends only if the
        // replacement does not itself contain the text being replaced.
        for (std::size_t at; (at = line.find(from)) != std::string::npos;) line.replace(at, from.size(), to);
    }
    return line;
}

// Two nights of the cron example: the console file keeps both, each after
// its date line.
TEST_F(BinaryBoard, TheCronExampleKeepsEachNightsConsoleOutput) {
    tree.write("drive-c/TRIBBS/MWORK/CALLERS.LOG", "");
    std::string command = cronCommand(KORVEX_BINARY, tree.path("work").string());
    // The example has to name its work folder itself; the runs below start in / to show that it
    // does not depend on the current folder.
    ASSERT_EQ(command.find("cd "), std::string::npos) << command;
    for (int night = 1; night <= 2; ++night) {
        ASSERT_EQ(test::runCommand("cd / && sh -c '" + command + "'").exitCode, 0) << command;
    }
    std::vector<std::string> lines;
    std::string console = tree.read("work/korvex-console.txt");
    for (std::size_t at = 0, end; (end = console.find('\n', at)) != std::string::npos; at = end + 1) {
        lines.push_back(console.substr(at, end - at));
    }
    std::vector<std::size_t> banners;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        if (lines[k] == "Brovik's-Utility V3.06") banners.push_back(k);
    }
    ASSERT_EQ(banners.size(), 2u) << console;
    // Each night: the date (the year last), then the run's own output.
    EXPECT_EQ(banners[0], 1u) << console;
    const std::string& firstDate = lines[banners[0] - 1];
    const std::string& secondDate = lines[banners[1] - 1];
    // The clock moves on between the two runs, so only the year, the last four characters, is
    // compared.
    EXPECT_EQ(secondDate.substr(secondDate.size() - 4), firstDate.substr(firstDate.size() - 4)) << console;
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.begin() + static_cast<std::ptrdiff_t>(banners[1]) - 1),
              std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(banners[1]), lines.end()));
}

TEST_F(BinaryBoard, DriveMapProblemsGoToStandardError) {
    // The good first line must still take effect beside the bad one, or the board would not be
    // found.
    tree.write("work/KORVEX.DRV", "C: ../drive-c\r\nbad line\r\n");
    tree.write("drive-c/TRIBBS/MWORK/CALLERS.LOG", "");
    EXPECT_EQ(standardOutput(tree.path("work")).rfind(banner, 0), 0u);
    auto both = runBinary(tree.path("work"), "");
    EXPECT_NE(both.console.find("KORVEX.DRV: line ignored: bad line"), std::string::npos);
    EXPECT_EQ(both.exitCode, 0);
}

// The files a nightly run rewrites keep the permission bits the sysop gave
// them: a listing it counts a download in, the statistics, a bulletin.
TEST_F(BinaryBoard, RewrittenFilesKeepTheirModes) {
    using namespace e2e;
    tree.write("drive-c/TRIBBS/MWORK/FAREA.DAT", areaFile({{"", "C:\\TRIBBS\\FILES\\GAMES.LST", "", ""}}));
    tree.write("drive-c/TRIBBS/FILES/GAMES.LST", entry("DOOM.ZIP", "2393061", "12-10-93", "Doom shareware"));
    auto night = [&](const std::string& hour) {
        return crlfLines({"****************************************",
                          "Ann Lee Logged on at 12-20-93 " + hour + ":05, at 2400 baud",
                          "    Downloaded file: DOOM.ZIP     (Zmodem)", "Ann Lee Logged off at 12-20-93 " + hour + ":30"});
    };
    tree.write("drive-c/TRIBBS/MWORK/CALLERS.LOG", night("10"));
    ASSERT_EQ(runBinary(tree.path("work"), "").exitCode, 0);
    const std::map<std::string, mode_t> modes = {{"drive-c/TRIBBS/FILES/GAMES.LST", 0640},
                                                 {"work/KORVEX.WRK", 0600},
                                                 {"work/KORVEX.TIM", 0640},
                                                 {"drive-c/TRIBBS/DISPLAY/LASTCALL.BBS", 0600}};
    for (const auto& [file, mode] : modes) ASSERT_EQ(::chmod(tree.path(file).c_str(), mode), 0) << file;
    // The second log is the first with another call appended, so the next run finds new lines and
    // has something to write.
    tree.write("drive-c/TRIBBS/MWORK/CALLERS.LOG", night("10") + night("11"));
    ASSERT_EQ(runBinary(tree.path("work"), "").exitCode, 0);
    // The counter shows that the listing really was written to; without that, an unchanged mode
    // would prove nothing.
    EXPECT_NE(tree.read("drive-c/TRIBBS/FILES/GAMES.LST").find("# Downloads: 1 "), std::string::npos);
    for (const auto& [file, mode] : modes) {
        struct stat after {};
        ASSERT_EQ(::stat(tree.path(file).c_str(), &after), 0) << file;
        // The mask drops the file type, which st_mode also carries: 0100640 becomes 0640.
        EXPECT_EQ(after.st_mode & 07777, mode) << file;
    }
}

}  // namespace
}  // namespace korvex
