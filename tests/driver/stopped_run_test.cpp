// A nightly run stopped at every file operation, then one normal run: every
// file ends as one uninterrupted run leaves it. The stop is a real one (a
// forked child ends with _exit at the operation, no clean-up runs) or a file
// system that fails from that operation on (a full disk, a dead drive).
#include <gtest/gtest.h>

#include "driver/stopped_run_board.h"

namespace korvex {
namespace {

using namespace e2e;

// A stop once the commit record is on disk comes after the run's work is
// done: the next run then is a second run over no new lines, which is
// compared with a second uninterrupted run (it rewrites the work file and
// some bulletins).
class StoppedRun : public ::testing::Test {
protected:
    void SetUp() override {
        makeStoppedRunBoard(board);
        test::TempTree uninterrupted;
        copyTree(board.root(), uninterrupted.root());
        FaultyRun once;
        once.run(uninterrupted.root());
        operations = once.operations;
        firstCommitRename = test::firstOperation(once.trail, "renameOver", ".KVJ ");
        reference = boardFiles(uninterrupted);
        FaultyRun again;
        again.run(uninterrupted.root());
        referenceAfterASecondRun = boardFiles(uninterrupted);
    }

    // A copy of the board, the stop, then one normal run: the files compared.
    template <class Stop>
    void expectRecovered(int at, bool committed, Stop stop) {
        SCOPED_TRACE("operation " + std::to_string(at));
        test::TempTree copy;
        copyTree(board.root(), copy.root());
        stop(copy.root());
        FaultyRun normal;
        normal.run(copy.root());
        EXPECT_EQ(differences(committed ? referenceAfterASecondRun : reference, boardFiles(copy)), "");
    }

    test::TempTree board;
    Snapshot reference;
    Snapshot referenceAfterASecondRun;
    int operations = 0;
    int firstCommitRename = 0;
};

TEST_F(StoppedRun, TheBoardChangesInTheUninterruptedRun) {
    test::TempTree before;
    copyTree(board.root(), before.root());
    EXPECT_NE(differences(boardFiles(before), reference), "");
    EXPECT_GT(operations, 50);
    EXPECT_GT(firstCommitRename, 50);
}

TEST_F(StoppedRun, StoppedDeadAtAnyOperation) {
    int at = 1;
    for (; at <= operations + 1; ++at) {
        bool stopped = false;
        expectRecovered(at, at >= firstCommitRename,
                        [&](const std::filesystem::path& root) { stopped = stoppedAt(root, at); });
        if (!stopped) break;
        if (HasFailure()) return;
    }
    EXPECT_EQ(at, operations + 1);
}

TEST_F(StoppedRun, FailingFromAnyOperationOn) {
    for (int at = 1; at <= operations; ++at) {
        // The commit record is handed to the system when its flush fails.
        expectRecovered(at, at >= firstCommitRename - 1, [&](const std::filesystem::path& root) {
            FaultyRun failing;
            failing.fault = test::Fault::failFromThenOn;
            failing.at = at;
            failing.run(root);
        });
        if (HasFailure()) return;
    }
}

}  // namespace
}  // namespace korvex
