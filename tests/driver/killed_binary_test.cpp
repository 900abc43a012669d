// The built binary killed with SIGKILL at random moments of a nightly run,
// and run on a disk that fills up part-way, then run once more normally:
// every file but KORVEX.LOG ends as after an uninterrupted run (or, when the
// stopped run had committed, as after an uninterrupted run and a second one).
// A preloaded library fixes the clock, so that dates match.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>

#include "driver/stopped_run_board.h"

namespace korvex {
namespace {

using namespace e2e;

// 12-21-1993 07:05:09 in UTC, the fake clock of the in-process runs.
constexpr const char* fixedTime = "756457509";

// Starts the binary in the board's work folder with the nightly switches.
pid_t startBinary(const std::filesystem::path& root, const std::string& diskBytes) {
    pid_t child = ::fork();
    if (child != 0) return child;
    if (::chdir((root / "work").c_str()) != 0) ::_exit(127);
    int quiet = ::open("/dev/null", O_WRONLY);
    ::dup2(quiet, 1);
    ::dup2(quiet, 2);
    ::setenv("TZ", "UTC", 1);
    ::setenv("KORVEX_TEST_TIME", fixedTime, 1);
    ::setenv("LD_PRELOAD", KORVEX_PRELOAD_SHIM, 1);
    ::setenv("ASAN_OPTIONS", "verify_asan_link_order=0:detect_leaks=0", 1);
    if (!diskBytes.empty()) ::setenv("KORVEX_TEST_DISK_BYTES", diskBytes.c_str(), 1);
    std::vector<std::string> arguments = {"korvex"};
    arguments.insert(arguments.end(), nightlySwitches.begin(), nightlySwitches.end());
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    ::execv(KORVEX_BINARY, argv.data());
    ::_exit(127);
}

int waitFor(pid_t child) {
    int status = 0;
    ::waitpid(child, &status, 0);
    return status;
}

class KilledBinary : public ::testing::Test {
protected:
    void SetUp() override {
        makeStoppedRunBoard(board);
        test::TempTree uninterrupted(scratchFolder());
        copyTree(board.root(), uninterrupted.root());
        auto start = std::chrono::steady_clock::now();
        int status = waitFor(startBinary(uninterrupted.root(), ""));
        runTime = std::chrono::steady_clock::now() - start;
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        reference = boardFiles(uninterrupted);
        waitFor(startBinary(uninterrupted.root(), ""));
        referenceAfterASecondRun = boardFiles(uninterrupted);
    }

    // The files after a normal run on a tree that a stopped run left.
    void expectRecovered(const test::TempTree& copy) {
        waitFor(startBinary(copy.root(), ""));
        Snapshot files = boardFiles(copy);
        if (files == referenceAfterASecondRun) return;
        EXPECT_EQ(differences(reference, files), "");
    }

    test::TempTree board{scratchFolder()};
    Snapshot reference;
    Snapshot referenceAfterASecondRun;
    std::chrono::steady_clock::duration runTime{};
};

TEST_F(KilledBinary, KilledAtRandomMoments) {
    auto span = std::chrono::duration_cast<std::chrono::microseconds>(runTime).count();
    for (unsigned seed = 1; seed <= 12; ++seed) {
        std::mt19937 random(seed);
        auto delay = std::uniform_int_distribution<long>(0, span)(random);
        SCOPED_TRACE("seed " + std::to_string(seed) + ", killed after " + std::to_string(delay) + " us");
        test::TempTree copy(scratchFolder());
        copyTree(board.root(), copy.root());
        pid_t child = startBinary(copy.root(), "");
        ::usleep(static_cast<useconds_t>(delay));
        ::kill(child, SIGKILL);
        waitFor(child);
        expectRecovered(copy);
    }
}

TEST_F(KilledBinary, OnADiskThatFillsUp) {
    for (const char* room : {"0", "20", "100", "400", "1000", "2000", "3000", "5000", "8000", "12000", "20000"}) {
        SCOPED_TRACE(std::string("disk full after ") + room + " bytes");
        test::TempTree copy(scratchFolder());
        copyTree(board.root(), copy.root());
        int status = waitFor(startBinary(copy.root(), room));
        EXPECT_TRUE(WIFEXITED(status)) << status;
        expectRecovered(copy);
    }
}

}  // namespace
}  // namespace korvex
