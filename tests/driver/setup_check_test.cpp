// korvex --check: on a copy of the demo board through the built binary, and
// in-process with adapters that answer the probe as told.
#include <gtest/gtest.h>

#include <filesystem>

#include "driver/e2e_tree.h"
#include "driver/setup_check.h"
#include "support/fakes.h"

namespace korvex {
namespace {

namespace fs = std::filesystem;
using e2e::Lines;

Lines linesOfOutput(const std::string& text) {
    Lines lines;
    for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
        lines.push_back(text.substr(at, end - at));
    }
    return lines;
}

Lines problemsOf(const Lines& lines) {
    Lines problems;
    for (const auto& line : lines) {
        if (line.starts_with("PROBLEM: ")) problems.push_back(line);
    }
    return problems;
}

// The report's two lines for a DOS path: the path with its role, and where
// it resolves with its state.
std::string stateOf(const Lines& lines, const std::string& dosPath) {
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i].starts_with("  " + dosPath + "  (")) return lines[i].substr(2) + " " + lines[i + 1].substr(6);
    }
    return "not listed: " + dosPath;
}

struct DemoBoardCheck : ::testing::Test {
    test::TempTree tree;
    fs::path work = tree.path("work");
    DemoBoardCheck() {
        fs::copy(fs::path(KORVEX_SOURCE_DIR) / "examples/demo-bbs", tree.root(), fs::copy_options::recursive);
    }
    std::string host(const std::string& relative) const { return tree.path(relative).string(); }
};

TEST_F(DemoBoardCheck, ShowsEveryFileAndProgramAndWritesNothing) {
    // A nightly state: an earlier run left its statistics and its log.
    ASSERT_EQ(test::runBinary(work, "/L /D").exitCode, 0);
    // A journal of a stopped run is left for the next run to finish or undo.
    tree.write("work/KORVEX.JNL", "torn");
    auto before = tree.snapshot();
    auto result = test::runBinary(work, "--check /F /T1 /ST /U");
    Lines lines = linesOfOutput(result.console);
    EXPECT_EQ(result.exitCode, 0) << result.console;
    EXPECT_EQ(tree.snapshot(), before);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "korvex --check: the files and programs of a run with \"/F /T1 /ST /U\"");
    EXPECT_EQ(lines.back(), "A run would go through.");
    EXPECT_EQ(problemsOf(lines), Lines{});
    // Where a path resolves, as the report says it; a missing one names
    // what is missing.
    auto inWork = [&](const std::string& name) { return " is " + host("work/" + name) + " (from " + host("work") + ")"; };
    auto onC = [&](const std::string& relative) {
        return " is " + host("drive-c/" + relative) + " (drive C: mapped by KORVEX.DRV line 2 \"C: ../drive-c\")";
    };
    auto missing = [&](const std::string& relative) { return "; there is no " + host(relative); };
    const Lines expected = {
        "KORVEX.CFG  (configuration, read)" + inWork("KORVEX.CFG") + ": exists, can be read",
        "KORVEX.WRK  (statistics, read and rewritten)" + inWork("KORVEX.WRK") + ": exists, can be read, can be written",
        "KORVEX.JNL  (journal left by a stopped run: the next run finishes or undoes it, read and rewritten)" +
            inWork("KORVEX.JNL") + ": exists, can be read, can be written",
        "KORVEX.ACX  (accepted upload extensions, read)" + inWork("KORVEX.ACX") + missing("work/KORVEX.ACX") +
            ": not there (optional)",
        "$TMP  (scratch folder of the upload check, folder used)" + inWork("$TMP") + missing("work/$TMP") +
            ": not there yet, can be created",
        "C:\\TRIBBS\\MWORK\\CALLERS.LOG  (caller log, edited)" + onC("TRIBBS/MWORK/CALLERS.LOG") +
            ": exists, can be read, can be written",
        "C:\\TRIBBS\\MWORK\\CALLERS.TRM  (trimmed caller-log lines, appended to)" + onC("TRIBBS/MWORK/CALLERS.TRM") +
            missing("drive-c/TRIBBS/MWORK/CALLERS.TRM") + ": not there yet, can be created",
        "C:\\TRIBBS\\MWORK\\FAREA.DAT  (file-area definitions, read)" + onC("TRIBBS/MWORK/FAREA.DAT") +
            ": exists, can be read",
        "C:\\TRIBBS\\DISPLAY\\HOURLY.BBS  (bulletin, read and rewritten)" + onC("TRIBBS/DISPLAY/HOURLY.BBS") +
            ": exists, can be read, can be written",
        "C:\\TRIBBS\\FILES\\UTILS.IDX  (index of file area 2, read)" + onC("TRIBBS/FILES/UTILS.IDX") +
            ": exists, can be read",
        "C:\\TRIBBS\\UPLOADS  (upload folder, folder used)" + onC("TRIBBS/UPLOADS") +
            ": exists, can be read, can be written",
    };
    for (const auto& line : expected) {
        std::string dosPath = line.substr(0, line.find("  ("));
        EXPECT_EQ(stateOf(lines, dosPath), line);
    }
    for (const char* program : {"PKUNZIP", "PKZIP", "SCAN"}) {
        std::string line = std::string("  ") + program + ": " + KORVEX_ADAPTER_DIR + "/" + program +
                           " (adapter; its host program is installed)";
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
    }
}

TEST_F(DemoBoardCheck, NamesEveryBrokenPathOnItsOwnLine) {
    tree.write("drive-c/TRIBBS/MWORK/FAREA.DAT",
               e2e::areaFile({{"", "E:\\FILES\\GENERAL.LST", "", ""},
                              {"C:\\TRIBBS\\UPLOADS", "C:\\TRIBBS\\FILES\\MISSING.LST", "C:\\TRIBBS\\FILES\\UP.LST",
                               "C:\\TRIBBS\\FILES\\UTILS.IDX"},
                              {"", "C:\\TRIBBS\\FILE\\GAMES.LST", "", ""}}));
    fs::remove(tree.path("drive-c/TRIBBS/MWORK/CALLERS.LOG"));
    auto before = tree.snapshot();
    auto result = test::runBinary(work, "--check /U /D");
    Lines lines = linesOfOutput(result.console);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(tree.snapshot(), before);
    EXPECT_EQ(problemsOf(lines),
              (Lines{"PROBLEM: Can NOT find the CALLERS.LOG! Program terminated!",
                     "PROBLEM: C:\\TRIBBS\\MWORK\\CALLERS.LOG (caller log): missing",
                     "PROBLEM: E:\\FILES\\GENERAL.LST (listing of file area 1) is on drive E:, which no line of "
                     "KORVEX.DRV maps (it maps C:)",
                     "PROBLEM: C:\\TRIBBS\\FILES\\MISSING.LST (listing of file area 2): missing",
                     "PROBLEM: C:\\TRIBBS\\FILE\\GAMES.LST (listing of file area 3): missing, its folder is missing too",
                     "PROBLEM: C:\\TRIBBS\\FILES\\UP.LST (upload listing): missing"}));
    EXPECT_EQ(lines.back(), "A run would not go through: 6 problem(s).");
    EXPECT_EQ(stateOf(lines, "C:\\TRIBBS\\FILES\\MISSING.LST"),
              "C:\\TRIBBS\\FILES\\MISSING.LST  (listing of file area 2, edited) is " +
                  host("drive-c/TRIBBS/FILES/MISSING.LST") +
                  " (drive C: mapped by KORVEX.DRV line 2 \"C: ../drive-c\"); there is no " +
                  host("drive-c/TRIBBS/FILES/MISSING.LST") + ": missing");
}

TEST_F(DemoBoardCheck, WithoutConfigurationOnlyThatIsReported) {
    fs::remove(tree.path("work/KORVEX.CFG"));
    auto result = test::runBinary(work, "--check");
    Lines lines = linesOfOutput(result.console);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(problemsOf(lines), (Lines{"PROBLEM: Unable to find KORVEX.CFG!",
                                        "PROBLEM: KORVEX.CFG (configuration): missing"}));
    EXPECT_FALSE(tree.exists("work/KORVEX.LOG"));
}

TEST_F(DemoBoardCheck, AFailureTheRunWouldLogIsAProblem) {
    // Ten lines: the third custom event is missing.
    tree.writeLines("work/KORVEX.CFG", {"Korvex Demo BBS", "C:\\TRIBBS", "OK", "LASTCALL", "TALLY", "NEWCALL", "TOP15",
                                        "HOURLY", "Cht = Paged SysOp", "Qwk = QWK packet"});
    auto before = tree.snapshot();
    auto result = test::runBinary(work, "--check");
    Lines lines = linesOfOutput(result.console);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(problemsOf(lines), Lines{"PROBLEM: a run would log \"Situation 62 encountered in process 1\" with the "
                                       "files \"KORVEX.CFG\""});
    EXPECT_EQ(tree.snapshot(), before);
}

// Adapters in a folder of their own that answer the probe with the given
// exit codes; a program without a code is not there.
struct ProbedAdapters : ::testing::Test {
    test::TempTree tree;
    test::FakeClock clock;
    test::FakeKeyboard keyboard;
    ProbedAdapters() {
        e2e::plainBoard(tree);
        tree.write("bbs/MWORK/CALLERS.LOG", "");
        tree.write("bbs/MWORK/FAREA.DAT", "");
    }
    void adapter(const std::string& name, int probeCode) const {
        tree.write("adapters/" + name, "#!/bin/sh\n[ \"$1\" = --korvex-check ] && exit " +
                                           std::to_string(probeCode) + "\nexit 1\n");
        fs::permissions(tree.path("adapters/" + name), fs::perms::owner_all);
    }
    int check(Lines& report) {
        auto files = makeHostFileSystem(tree.path("work").string());
        std::string folder = tree.path("adapters").string();
        auto commands = makeHostCommandInterpreter(*files, {folder});
        return checkSetup({clock, keyboard, *files, *commands, {folder}, folder, {}, {}}, {"/U"}, report);
    }
};

TEST_F(ProbedAdapters, AnAdapterWithoutItsHostProgramOrAMissingProgramIsAProblem) {
    adapter("PKUNZIP", 0);
    adapter("SCAN", 127);
    Lines report;
    EXPECT_EQ(check(report), 1);
    std::string folder = tree.path("adapters").string();
    EXPECT_EQ(problemsOf(report),
              (Lines{"PROBLEM: PKZIP: not found on PATH nor among the adapters in " + folder,
                     "PROBLEM: SCAN: the adapter " + folder + "/SCAN cannot run: its host program is not installed"}));
    Lines programs(std::find(report.begin(), report.end(), "Programs of /U (archive type ZIP):"),
                   std::find(report.begin(), report.end(), "Limits of /U:"));
    EXPECT_EQ(programs, (Lines{"Programs of /U (archive type ZIP):",
                               "  PKUNZIP: " + folder + "/PKUNZIP (adapter; its host program is installed)",
                               "  PKZIP: NOT found",
                               "  SCAN: " + folder + "/SCAN (adapter; its host program is NOT installed)"}));

    // The limits in force, and why the programs run unconfined: bwrap is
    // not among the folders searched.
    Lines limits(std::find(report.begin(), report.end(), "Limits of /U:"), report.end() - 3);
    EXPECT_EQ(limits, (Lines{"Limits of /U:", "  each program: at most 600 seconds (KORVEX_PROGRAM_SECONDS)",
                             "  unpacking an upload: at most 100 times the upload's size, at least 1 MiB and at most 2 GiB "
                             "(KORVEX_UPLOAD_MAX_BYTES) and 10000 files (KORVEX_UPLOAD_MAX_FILES)",
                             "  confinement: NONE, the programs run unconfined: bubblewrap (bwrap) is not installed"}));

    adapter("PKZIP", 0);
    adapter("SCAN", 0);
    report.clear();
    EXPECT_EQ(check(report), 0);
    EXPECT_EQ(report.back(), "A run would go through.");
}

// The real adapters answer the probe from what is installed: a PATH that
// holds only the tools a script needs has no clamscan.
TEST(AdapterProbe, TellsWhetherTheHostProgramIsInstalled) {
    test::TempTree tree;
    for (const char* tool : {"sh", "dirname"}) {
        fs::create_directories(tree.path("bin"));
        fs::create_symlink(fs::path("/bin") / tool, tree.path(std::string("bin/") + tool));
    }
    std::string scan = std::string(KORVEX_ADAPTER_DIR) + "/SCAN --korvex-check >/dev/null 2>&1";
    std::string bare = "PATH='" + tree.path("bin").string() + "' ";
    EXPECT_EQ(WEXITSTATUS(std::system((bare + "sh " + scan).c_str())), 127);
    tree.write("bin/clamscan", "#!/bin/sh\necho should not run >&2\nexit 3\n");
    fs::permissions(tree.path("bin/clamscan"), fs::perms::owner_all);
    EXPECT_EQ(WEXITSTATUS(std::system((bare + "sh " + scan).c_str())), 0);
}

}  // namespace
}  // namespace korvex
