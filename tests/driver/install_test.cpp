// make install's layout, installed into a temporary DESTDIR as make install
// does it (stripped, for a prefix of its own): the installed korvex runs,
// finds the installed adapters, and checks the demo board's uploads with
// them and the real archivers and scanner; the files that name installed
// paths name the prefix.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "support/fakes.h"

namespace korvex {
namespace {

namespace fs = std::filesystem;

// Looks for an executable entry of that name in each PATH folder in turn and stops at the first
// hit; an unset PATH counts as an empty one.
bool installed(const char* program) {
    const char* path = std::getenv("PATH");
    for (const auto& folder : programSearchPath(path != nullptr ? path : "", "")) {
        if (::access((folder + "/" + program).c_str(), X_OK) == 0) return true;
    }
    return false;
}

struct InstalledTree : ::testing::Test {
    test::TempTree tree;
    fs::path prefix = tree.path("root/opt/korvex");
    InstalledTree() {
        std::string command = "DESTDIR='" + tree.path("root").string() + "' cmake --install '" + KORVEX_BUILD_DIR +
                              "' --prefix /opt/korvex --strip > '" + tree.path("install.txt").string() + "' 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
    }
    // The installed binary, started in the work folder of a copy of the demo board.
    test::RunResult run(const std::string& arguments) const {
        return test::runProgram((prefix / "bin/korvex").string(), tree.path("board/work"), arguments);
    }
};

TEST_F(InstalledTree, RunsAndChecksUploadsThroughTheInstalledAdapters) {
    for (const char* file : {"bin/korvex", "bin/korvex-view", "libexec/korvex/adapters/PKZIP",
                             "libexec/korvex/adapters/SCAN", "libexec/korvex/adapters/adapter-lib.sh",
                             "share/man/man1/korvex.1", "share/man/man1/korvex-view.1", "share/man/man5/korvex.5",
                             "share/doc/korvex/examples/nightly/korvex.timer",
                             "share/doc/korvex/examples/nightly/korvex.service",
                             "share/doc/korvex/examples/nightly/korvex.cron",
                             "share/doc/korvex/examples/demo-bbs/work/KORVEX.CFG"}) {
        EXPECT_TRUE(fs::exists(prefix / file)) << file;
    }
    for (const char* file : {"share/man/man1/korvex.1", "share/doc/korvex/examples/nightly/korvex.cron",
                             "share/doc/korvex/examples/nightly/korvex.service"}) {
        std::string text = test::commandOutput("cat '" + (prefix / file).string() + "'");
        EXPECT_EQ(text.find("/usr/local"), std::string::npos) << file;
        EXPECT_NE(text.find("/opt/korvex/"), std::string::npos) << file;
    }
    // Stripped: no symbol table, no debug sections.
    for (const char* program : {"bin/korvex", "bin/korvex-view"}) {
        std::string bytes = test::commandOutput("cat '" + (prefix / program).string() + "'");
        EXPECT_EQ(bytes.find(".symtab"), std::string::npos) << program;
        EXPECT_EQ(bytes.find(".debug_info"), std::string::npos) << program;
    }
    fs::copy(prefix / "share/doc/korvex/examples/demo-bbs", tree.path("board"), fs::copy_options::recursive);
    fs::create_directories(tree.path("board/work"));
    EXPECT_EQ(run("--version").console, std::string("korvex ") + KORVEX_VERSION + " (Brovik's-Utility V3.06)\n");

    for (const char* program : {"zip", "unzip", "arj", "clamscan"}) {
        if (!installed(program)) GTEST_SKIP() << program << " is not installed (scripts/install-deps.sh)";
    }
    std::string adapters = (prefix / "libexec/korvex/adapters").string();
    // The scanner is ready with the demo's own signatures.
    setenv("KORVEX_SCAN_DATABASE", tree.path("board/scanner/DEMO.NDB").c_str(), 1);
    auto check = run("--check /U");
    unsetenv("KORVEX_SCAN_DATABASE");
    EXPECT_EQ(check.exitCode, 0) << check.console;
    EXPECT_NE(check.console.find("  PKZIP: " + adapters + "/PKZIP (adapter; its host program is installed and ready)\n"),
              std::string::npos)
        << check.console;

    setenv("KORVEX_SCAN_DATABASE", tree.path("board/scanner/DEMO.NDB").c_str(), 1);
    auto result = run("/L /D /H03 /U");
    unsetenv("KORVEX_SCAN_DATABASE");
    for (const char* line : {"COOLGAME.ARJ Passed Intregrity Check!\n", "COOLGAME.ARJ Passed Virus Check!\n",
                             "NEWSTUFF.ZIP Passed Virus Check!\n", "Repacking COOLGAME.ARJ in ZIP format!\n"}) {
        EXPECT_NE(result.console.find(line), std::string::npos) << line << result.console;
    }
    EXPECT_TRUE(tree.exists("board/drive-c/TRIBBS/UPLOADS/COOLGAME.ZIP"));
    EXPECT_FALSE(tree.exists("board/drive-c/TRIBBS/UPLOADS/COOLGAME.ARJ"));
}

}  // namespace
}  // namespace korvex
