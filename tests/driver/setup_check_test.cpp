// korvex --check: on a copy of the demo board through the built binary, and
// in-process with adapters that answer the probe as told.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "driver/e2e_tree.h"
#include "driver/setup_check.h"
#include "support/fakes.h"

namespace korvex {
namespace {

namespace fs = std::filesystem;
using e2e::Lines;

// Splits at single line feeds, unlike e2e::linesOf, which needs CR LF. Text after the last line
// feed is dropped: "a\nb\n" gives a and b, but "a\nb" gives just a.
Lines linesOfOutput(const std::string& text) {
    Lines lines;
    for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
        lines.push_back(text.substr(at, end - at));
    }
    return lines;
}

Lines linesStarting(const Lines& lines, const std::string& start) {
    Lines found;
    for (const auto& line : lines) {
        if (line.starts_with(start)) found.push_back(line);
    }
    return found;
}
// The problems that stop a run, and those it logs and goes on.
Lines problemsOf(const Lines& lines) { return linesStarting(lines, "PROBLEM: "); }
Lines loggedProblemsOf(const Lines& lines) { return linesStarting(lines, "LOGGED PROBLEM: "); }

// The report's two lines for a DOS path: the path with its role, and where
// it resolves with its state.
std::string stateOf(const Lines& lines, const std::string& dosPath) {
    // Stops one short of the end because a match also reads the line after it.
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        // The two blanks and the bracket after the path keep a folder from matching a longer path
        // below it. The cuts take off the indents, two characters on the first line and six on the
        // second, and the halves are joined by one blank, as in "KORVEX.CFG  (configuration, read)
        // is ...".
        if (lines[i].starts_with("  " + dosPath + "  (")) return lines[i].substr(2) + " " + lines[i + 1].substr(6);
    }
    // Returned as text so that a failed comparison names the path that the report lacks.
    return "not listed: " + dosPath;
}

// Gives each test its own copy of the demo board, so a test can break files without touching the
// examples or the other tests.
struct DemoBoardCheck : ::testing::Test {
    test::TempTree tree;
    fs::path work = tree.path("work");
    DemoBoardCheck() {
        // The contents go straight into the root, which puts work and drive-c side by side; the
        // relative "../drive-c" in KORVEX.DRV depends on that.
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
    // The scanner is ready with the demo's own signatures.
    setenv("KORVEX_SCAN_DATABASE", tree.path("scanner/DEMO.NDB").c_str(), 1);
    auto result = test::runBinary(work, "--check /F /T1 /ST /U");
    unsetenv("KORVEX_SCAN_DATABASE");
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
                           " (adapter; its host program is installed and ready)";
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
    setenv("KORVEX_SCAN_DATABASE", tree.path("scanner/DEMO.NDB").c_str(), 1);
    auto result = test::runBinary(work, "--check /U /D");
    unsetenv("KORVEX_SCAN_DATABASE");
    Lines lines = linesOfOutput(result.console);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(tree.snapshot(), before);
    EXPECT_EQ(problemsOf(lines), (Lines{"PROBLEM: Can NOT find the CALLERS.LOG! Program terminated!",
                                        "PROBLEM: C:\\TRIBBS\\MWORK\\CALLERS.LOG (caller log): missing"}));
    // A run goes on without a listing: it logs that none was found.
    EXPECT_EQ(loggedProblemsOf(lines),
              (Lines{"LOGGED PROBLEM: E:\\FILES\\GENERAL.LST (listing of file area 1) is on drive E:, which no line "
                     "of KORVEX.DRV maps (it maps C:)",
                     "LOGGED PROBLEM: C:\\TRIBBS\\FILES\\MISSING.LST (listing of file area 2): missing",
                     "LOGGED PROBLEM: C:\\TRIBBS\\FILE\\GAMES.LST (listing of file area 3): missing, its folder is "
                     "missing too",
                     "LOGGED PROBLEM: C:\\TRIBBS\\FILES\\UP.LST (upload listing): missing"}));
    EXPECT_EQ(lines.back(), "A run would not go through: 2 problem(s), and 4 logged problem(s).");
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
    // Again two lines for one cause: the run's own stop message, then the path it could not read.
    EXPECT_EQ(problemsOf(lines), (Lines{"PROBLEM: Unable to find KORVEX.CFG!",
                                        "PROBLEM: KORVEX.CFG (configuration): missing"}));
    EXPECT_FALSE(tree.exists("work/KORVEX.LOG"));
}

// The check and the run agree: a failure the run logs and goes on from is a
// logged problem, and the run then goes through; a KORVEX.CFG whose lines
// are shifted is a problem that stops the run, and the run then stops before
// it writes anything but its KORVEX.LOG lines.
TEST_F(DemoBoardCheck, WhatTheCheckCallsStoppingStopsTheRunAndWhatTheRunSurvivesIsALoggedProblem) {
    ASSERT_EQ(test::runBinary(work, "").exitCode, 0);  // a night before: the tally and the statistics are kept
    tree.write("drive-c/TRIBBS/MWORK/CALLERS.LOG",
               tree.read("drive-c/TRIBBS/MWORK/CALLERS.LOG") + tree.read("CALLERS-NEXT.LOG"));
    fs::remove(tree.path("work/KORVEX.LOG"));
    const Lines config = {"Korvex Demo BBS", "C:\\TRIBBS", "OK", "LASTCALL", "TALLY", "NEWCALL", "TOP15", "HOURLY",
                          "Cht = Paged SysOp ; chat requests", "Qwk = QWK packet", "NONE"};
    auto withoutLine = [&](std::size_t line) {
        Lines lines = config;
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(line - 1));
        return lines;
    };
    // Without line 11 (the third custom event): one logged failure.
    tree.writeLines("work/KORVEX.CFG", withoutLine(11));
    auto result = test::runBinary(work, "--check");
    Lines lines = linesOfOutput(result.console);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(problemsOf(lines), Lines{});
    EXPECT_EQ(loggedProblemsOf(lines), Lines{"LOGGED PROBLEM: a run would log \"Situation 62 encountered in process "
                                             "1\" with the files \"KORVEX.CFG\""});
    EXPECT_EQ(lines.back(), "A run would go through, with 1 logged problem(s).");
    EXPECT_FALSE(tree.exists("work/KORVEX.LOG"));

    // Without line 3: every later line shifts, line 8 is a custom event.
    tree.writeLines("work/KORVEX.CFG", withoutLine(3));
    result = test::runBinary(work, "--check");
    lines = linesOfOutput(result.console);
    const std::string stop = "KORVEX.CFG holds a bulletin name that no DOS file name can be! Program terminated!";
    const std::string cause = "KORVEX.CFG line 8 is \"Cht = Paged SysOp ; chat requests\", but lines 4 to 8 name the "
                              "five bulletins, and a DOS file name is not empty and holds no blank and none of "
                              "\"*+,./:;<=>?[\\]|: a missing or extra line above them shifts them";
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(problemsOf(lines), Lines{"PROBLEM: " + stop});
    EXPECT_EQ(lines.back(), "A run would not go through: 1 problem(s).");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "  " + cause), lines.end()) << result.console;

    auto before = tree.snapshot();
    result = test::runCommand("cd '" + work.string() + "' && KORVEX_EXIT_CODES=distinct '" + KORVEX_BINARY + "' 2>&1");
    EXPECT_EQ(result.exitCode, 2);
    auto after = tree.snapshot();
    Lines log = e2e::linesOf(after["work/KORVEX.LOG"]);
    after.erase("work/KORVEX.LOG");
    EXPECT_EQ(after, before);
    ASSERT_EQ(log.size(), 2U);
    EXPECT_EQ(log[0].substr(19), " " + stop);
    EXPECT_EQ(log[1].substr(19), " " + cause);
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

TEST_F(ProbedAdapters, AnAdapterWithoutItsHostProgramOrAMissingProgramIsALoggedProblem) {
    adapter("PKUNZIP", 0);
    adapter("SCAN", 127);
    Lines report;
    EXPECT_EQ(check(report), 0);
    std::string folder = tree.path("adapters").string();
    // A run leaves the uploads unchecked, logs why and goes on.
    EXPECT_EQ(loggedProblemsOf(report),
              (Lines{"LOGGED PROBLEM: PKZIP: not found on PATH nor among the adapters in " + folder,
                     "LOGGED PROBLEM: SCAN: the adapter " + folder +
                         "/SCAN cannot run: its host program is not installed; a run would leave the uploads "
                         "unchecked"}));
    EXPECT_EQ(report.back(), "A run would go through, with 2 logged problem(s).");
    Lines programs(std::find(report.begin(), report.end(), "Programs of /U (archive type ZIP):"),
                   std::find(report.begin(), report.end(), "Limits of /U:"));
    EXPECT_EQ(programs, (Lines{"Programs of /U (archive type ZIP):",
                               "  PKUNZIP: " + folder + "/PKUNZIP (adapter; its host program is installed and ready)",
                               "  PKZIP: NOT found",
                               "  SCAN: " + folder + "/SCAN (adapter; it CANNOT run: its host program is not installed)"}));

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

// The real SCAN adapter answers the probe from what is installed: a PATH
// that holds only the tools a script needs and, in some cases, a clamscan
// that answers as told. Without KORVEX_SCAN_DATABASE clamscan's version
// tells whether it has signatures; with it, they are loaded.
TEST(AdapterProbe, TellsWhetherTheScannerIsInstalledAndHasSignatures) {
    test::TempTree tree;
    fs::create_directories(tree.path("bin"));
    for (const char* tool : {"sh", "dirname", "mktemp", "grep", "rm"}) {
        fs::create_symlink(fs::path("/bin") / tool, tree.path(std::string("bin/") + tool));
    }
    struct Case {
        const char* title;
        std::string clamscan;  // empty: not installed
        std::string database;  // KORVEX_SCAN_DATABASE
        int code;
        std::string said;  // standard error
    };
    auto answering = [](const std::string& version, int loadCode, const std::string& loadError) {
        return "#!/bin/sh\n[ \"$1\" = --version ] && { echo '" + version + "'; exit 0; }\n" +
               (loadError.empty() ? "" : "echo '" + loadError + "' >&2\n") + "exit " + std::to_string(loadCode) +
               "\n";
    };
    const Case cases[] = {
        {"no clamscan", "", "", 127, "SCAN: clamscan is not installed\n"},
        {"signatures installed", answering("ClamAV 1.0.3/27100/Mon Jan  1 09:00:00 2027", 2, ""), "", 0, ""},
        {"no signatures", answering("ClamAV 1.0.3", 2, ""), "", 127,
         "SCAN: clamscan has no virus signatures (it says \"ClamAV 1.0.3\"): run freshclam\n"},
        {"own signatures load", answering("ClamAV 1.0.3", 0, ""), "/srv/sigs", 0, ""},
        {"own signatures missing", answering("ClamAV 1.0.3", 2, "LibClamAV Error: no database"), "/srv/sigs", 127,
         "SCAN: clamscan cannot load the signatures of KORVEX_SCAN_DATABASE: LibClamAV Error: no database\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        fs::remove(tree.path("bin/clamscan"));
        if (!c.clamscan.empty()) {
            tree.write("bin/clamscan", c.clamscan);
            fs::permissions(tree.path("bin/clamscan"), fs::perms::owner_all);
        }
        std::string command = "PATH='" + tree.path("bin").string() + "' KORVEX_SCAN_DATABASE='" + c.database +
                              "' sh " + KORVEX_ADAPTER_DIR + "/SCAN --korvex-check 2>&1 >/dev/null";
        auto result = test::runCommand(command);
        EXPECT_EQ(result.exitCode, c.code);
        EXPECT_EQ(result.console, c.said);
    }
}

// ClamAV installed but without signatures: the check calls it a logged
// problem, and the run indeed goes on and leaves the uploads unchecked.
TEST_F(DemoBoardCheck, AScannerWithoutSignaturesIsAProblemAsTheRunFindsIt) {
    if (std::system("command -v clamscan >/dev/null 2>&1") != 0) GTEST_SKIP() << "clamscan is not installed";
    fs::create_directories(tree.path("no-signatures"));
    setenv("KORVEX_SCAN_DATABASE", tree.path("no-signatures").c_str(), 1);
    auto result = test::runBinary(work, "--check /L /D /U");
    auto run = test::runBinary(work, "/L /D /U");
    unsetenv("KORVEX_SCAN_DATABASE");
    Lines problems = loggedProblemsOf(linesOfOutput(result.console));
    EXPECT_EQ(result.exitCode, 0);
    ASSERT_EQ(problems.size(), 1u) << result.console;
    const std::string start = "LOGGED PROBLEM: SCAN: the adapter " + std::string(KORVEX_ADAPTER_DIR) +
                              "/SCAN cannot run: SCAN: clamscan cannot load the signatures of KORVEX_SCAN_DATABASE: ";
    EXPECT_EQ(problems[0].substr(0, start.size()), start);
    EXPECT_TRUE(problems[0].ends_with("; a run would leave the uploads unchecked")) << problems[0];
    EXPECT_NE(run.console.find("NOT Checked!"), std::string::npos) << run.console;
    EXPECT_TRUE(tree.exists("work/UPCHK.DAT"));
}

// A first night (no KORVEX.WRK) without "/D" and "/U" does without
// FAREA.DAT, but the next night stops without it: the check says so.
TEST(FirstNightCheck, AMissingFareaDatIsAProblemForTheNightsAfter) {
    test::TempTree tree;
    e2e::plainBoard(tree);
    tree.write("bbs/MWORK/CALLERS.LOG", test::crlfLines({"****************",
                                                         "Ann Lee Logged on at 12-21-93 09:00, at 14400 baud",
                                                         "    Read bulletin 1", "Ann Lee Logged off at 12-21-93 09:30"}));
    auto check = test::runBinary(tree.path("work"), "--check");
    std::string farea = tree.path("bbs").string() + "\\MWORK\\FAREA.DAT";
    EXPECT_EQ(check.exitCode, 1);
    EXPECT_EQ(problemsOf(linesOfOutput(check.console)),
              (Lines{"PROBLEM: the next nightly run would stop: Can NOT find FAREA.DAT! Program terminated!",
                     "PROBLEM: " + farea + " (file-area definitions, needed by the nightly runs after this one): "
                                           "missing"}));
    // What the check foresaw: the first night goes through, the second stops.
    EXPECT_EQ(test::runBinary(tree.path("work"), "").console.find("FAREA.DAT"), std::string::npos);
    EXPECT_NE(test::runBinary(tree.path("work"), "").console.find("Can NOT find FAREA.DAT!"), std::string::npos);
}

// A listing the run could write in a folder it cannot: the rewrite makes a
// new file in the folder, so that is a problem. Checked as an ordinary user
// (root may write anything): the whole board is open to all but FILES.
TEST_F(DemoBoardCheck, AListingInAFolderThatCannotBeWrittenIsAProblem) {
    std::string asUser;
    if (::geteuid() == 0) {
        if (std::system("command -v setpriv >/dev/null 2>&1") != 0) GTEST_SKIP() << "setpriv is not installed";
        asUser = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
    }
    // A copy of the binary, so that the user can start it wherever the
    // build lies.
    fs::copy_file(KORVEX_BINARY, tree.path("korvex"));
    ASSERT_EQ(std::system(("chmod -R a+rwX '" + tree.root().string() + "'").c_str()), 0);
    auto check = [&] {
        return test::runCommand("cd '" + work.string() + "' && " + asUser + "'" + tree.path("korvex").string() +
                                "' --check /D");
    };
    auto open = check();
    EXPECT_EQ(open.exitCode, 0) << open.console;
    fs::permissions(tree.path("drive-c/TRIBBS/FILES"), fs::perms::owner_all | fs::perms::group_read |
                                                           fs::perms::group_exec | fs::perms::others_read |
                                                           fs::perms::others_exec);
    auto closed = check();
    fs::permissions(tree.path("drive-c/TRIBBS/FILES"), fs::perms::all);
    EXPECT_EQ(closed.exitCode, 1);
    Lines problems = problemsOf(linesOfOutput(closed.console));
    ASSERT_FALSE(problems.empty()) << closed.console;
    EXPECT_EQ(problems[0], "PROBLEM: C:\\TRIBBS\\FILES\\GENERAL.LST (listing of file area 1): its folder cannot be "
                           "written, and a rewrite makes the new file there");
    EXPECT_NE(stateOf(linesOfOutput(closed.console), "C:\\TRIBBS\\FILES\\GENERAL.LST")
                  .find(": exists, can be read, CANNOT be written (its folder cannot be written)"),
              std::string::npos);
}

TEST_F(DemoBoardCheck, AnIgnoredDriveMapLineIsNamedOnce) {
    tree.write("work/KORVEX.DRV", tree.read("work/KORVEX.DRV") + "bad line\r\n");
    auto result = test::runBinary(work, "--check");
    Lines problems = loggedProblemsOf(linesOfOutput(result.console));
    EXPECT_NE(std::find(problems.begin(), problems.end(), "LOGGED PROBLEM: KORVEX.DRV: line ignored: bad line"),
              problems.end())
        << result.console;
}

}  // namespace
}  // namespace korvex
