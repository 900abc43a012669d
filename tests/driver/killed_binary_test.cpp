// The built binary killed with SIGKILL at random moments of a nightly run,
// and run on a disk that fills up part-way, then run once more normally:
// every file but KORVEX.LOG ends as after an uninterrupted run (or, when the
// stopped run had committed, as after an uninterrupted run and a second one).
// A preloaded library fixes the clock, so that dates match.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <random>

#include "driver/stopped_run_board.h"

namespace korvex {
namespace {

using namespace e2e;

class KilledBinary : public ::testing::Test {
protected:
    void SetUp() override {
        makeStoppedRunBoard(board);
        test::TempTree uninterrupted(scratchFolder());
        copyTree(board.root(), uninterrupted.root());
        auto start = std::chrono::steady_clock::now();
        int status = waitFor(startBinary(uninterrupted.root(), {}));
        runTime = std::chrono::steady_clock::now() - start;
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        reference = boardFiles(uninterrupted);
        waitFor(startBinary(uninterrupted.root(), {}));
        referenceAfterASecondRun = boardFiles(uninterrupted);
    }

    // The files after a normal run on a tree that a stopped run left.
    void expectRecovered(const test::TempTree& copy) {
        waitFor(startBinary(copy.root(), {}));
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
        pid_t child = startBinary(copy.root(), {});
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
        int status = waitFor(startBinary(copy.root(), {nightlySwitches, room, false, {}}));
        EXPECT_TRUE(WIFEXITED(status)) << status;
        expectRecovered(copy);
    }
}

}  // namespace
}  // namespace korvex
