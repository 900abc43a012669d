// A nightly run stopped at every file operation, then one normal run: every
// file ends as one uninterrupted run leaves it. The stop is a real one (a
// forked child ends with _exit at the operation, no clean-up runs) or a file
// system that fails from that operation on (a full disk, a dead drive).
#include <gtest/gtest.h>

#include "driver/stopped_run_board.h"

namespace korvex {
namespace {

using namespace e2e;

// The run is the nightly one, a fresh start ("/F") with the same work, or
// the nightly one that also checks its uploads with fake programs after the
// commit. The last sweeps every operation from the commit on and every
// eighth before it, which the nightly run covers (each of its runs starts
// programs, which takes time).
struct Scenario {
    const char* name;
    std::vector<std::string> switches;
    int strideBeforeCommit = 1;
};

// A case is listed by its name, not by its bytes.
void PrintTo(const Scenario& scenario, std::ostream* out) { *out << scenario.name; }

const Scenario scenarios[] = {{"Nightly", nightlySwitches},
                              {"FreshStart", {"/F", "/T1", "/ST", "/D"}},
                              {"Uploads", {"/T1", "/ST", "/D", "/U"}, 8}};

// A stop once the commit record is on disk comes after the run's work is
// done: the next run then is a second run over no new lines, which is
// compared with a second uninterrupted run (it rewrites the work file and
// some bulletins).
class StoppedRun : public ::testing::Test {
protected:
    void SetUp() override { prepare(nightlySwitches); }

    void prepare(const std::vector<std::string>& runSwitches) {
        switches = runSwitches;
        makeStoppedRunBoard(board);
        test::TempTree uninterrupted(scratchFolder());
        copyTree(board.root(), uninterrupted.root());
        FaultyRun once;
        once.switches = switches;
        once.run(uninterrupted.root());
        polls = once.polls;
        operations = once.operations;
        firstCommitRename = test::firstOperation(once.trail, "renameOver", ".KVJ ");
        trail = once.trail;
        // The commit record is whole once the journal's flush after it is.
        for (commitFlush = firstCommitRename; commitFlush > 0; --commitFlush) {
            const std::string& operation = trail[static_cast<std::size_t>(commitFlush - 1)];
            if (operation.starts_with("flushToDisk") && operation.ends_with("KORVEX.JNL")) break;
        }
        reference = boardFiles(uninterrupted);
        FaultyRun again;
        again.switches = switches;
        again.run(uninterrupted.root());
        referenceAfterASecondRun = boardFiles(uninterrupted);
    }

    // A copy of the board, the stop, then one normal run: the files compared;
    // the normal run's KORVEX.LOG lines but its summary.
    template <class Stop>
    Lines expectRecovered(int at, bool committed, Stop stop) {
        SCOPED_TRACE("operation " + std::to_string(at));
        test::TempTree copy(scratchFolder());
        copyTree(board.root(), copy.root());
        stop(copy.root());
        std::string logBefore = copy.exists("work/KORVEX.LOG") ? copy.read("work/KORVEX.LOG") : "";
        FaultyRun normal;
        normal.switches = switches;
        normal.run(copy.root());
        EXPECT_EQ(differences(committed ? referenceAfterASecondRun : reference, boardFiles(copy)), "");
        return linesOf(test::withoutRunSummaries(copy.read("work/KORVEX.LOG").substr(logBefore.size())));
    }

    Lines stoppedDeadThenRun(int at) {
        return expectRecovered(at, at > commitFlush, [&](const std::filesystem::path& root) {
            EXPECT_TRUE(stoppedAt(root, at, switches));
        });
    }

    test::TempTree board{scratchFolder()};
    Snapshot reference;
    Snapshot referenceAfterASecondRun;
    std::vector<std::string> switches;
    int operations = 0;
    int polls = 0;
    int firstCommitRename = 0;
    int commitFlush = 0;  // the flush that makes the commit record whole
    std::vector<std::string> trail;
};

// The run makes the same operations every time: it is not stopped past the
// last one.
TEST_F(StoppedRun, TheBoardChangesInTheUninterruptedRun) {
    test::TempTree before(scratchFolder());
    copyTree(board.root(), before.root());
    std::string changed = differences(boardFiles(before), reference);
    for (const char* name : {"MWORK/CALLERS.LOG", "MWORK/CALLERS.TRM", "KORVEX.WRK", "KORVEX.TIM", "KORVEX.DOR",
                             "KORVEX.DLD", "KORVEX.UPL", "KORVEX.FIL", "KORVEX.GUY", "GAMES.LST", "UTILS.LST",
                             "UPLOAD.DAT", "FILECHK.DAT", "LAST.BBS", "TALLY.BBS", "NEW.BBS", "TOP.BBS", "HOURS.BBS"}) {
        EXPECT_NE(changed.find(name), std::string::npos) << name << " is not changed:\n" << changed;
    }
    EXPECT_GT(operations, 50);
    EXPECT_GT(firstCommitRename, 50);
    EXPECT_GT(commitFlush, 50);
    EXPECT_FALSE(stoppedAt(before.root(), operations + 1, switches));
}

// With "/U" the checker after the commit deletes the upload with a virus
// and its entry, and repacks the others.
TEST(StoppedRunUploads, TheCheckerChangesTheUploadsAndTheirListing) {
    test::TempTree board(scratchFolder());
    makeStoppedRunBoard(board);
    Snapshot before = boardFiles(board);
    FaultyRun checking;
    checking.switches = {"/T1", "/ST", "/D", "/U"};
    checking.run(board.root());
    std::string changed = differences(before, boardFiles(board));
    for (const char* name : {"UP/MORE.ZIP (missing)", "UP/NEWGAME.ZIP\n", "UP/LAST.ZIP\n", "UP/UPLOAD.LST"}) {
        EXPECT_NE(changed.find(name), std::string::npos) << name << " is not changed:\n" << changed;
    }
}

// Ctrl-C before any line of the scan: the run undoes what it had changed
// (listings, UPLOAD.DAT, FILECHK.DAT), and the next run counts every line once.
TEST_F(StoppedRun, CtrlCBeforeAnyLineUndoesTheRun) {
    ASSERT_GT(polls, 10);
    for (int poll = 1; poll <= polls; poll += 3) {
        expectRecovered(poll, false, [&](const std::filesystem::path& root) {
            FaultyRun interrupted;
            interrupted.ctrlCAtPoll = poll;
            interrupted.run(root);
            EXPECT_FALSE(std::filesystem::exists(root / "work/KORVEX.JNL"));
        });
    }
}

// Each sweep is split into shards (every fourth operation), so that the
// shards run side by side. Under the sanitizers, whose runs are several
// times slower, every second operation of each shard is swept.
constexpr int shards = 4;
#if defined(__SANITIZE_ADDRESS__)
constexpr int sanitizerStride = 2;
#else
constexpr int sanitizerStride = 1;
#endif

class StoppedRunSweep : public StoppedRun, public ::testing::WithParamInterface<std::tuple<Scenario, int>> {
protected:
    void SetUp() override { prepare(std::get<0>(GetParam()).switches); }
    int shard() const { return std::get<1>(GetParam()); }
    // The operations of this shard that the scenario sweeps.
    std::vector<int> operationsToStopAt() const {
        std::vector<int> chosen;
        int stride = std::get<0>(GetParam()).strideBeforeCommit;
        for (int at = shard() + 1; at <= operations; at += shards) {
            int round = (at - 1) / shards;
            bool swept = at >= commitFlush || round % stride == 0;
            if (swept && round % sanitizerStride == 0) chosen.push_back(at);
        }
        return chosen;
    }
};

TEST_P(StoppedRunSweep, StoppedDeadAtAnyOperation) {
    for (int at : operationsToStopAt()) {
        stoppedDeadThenRun(at);
        if (HasFailure()) return;
    }
}

TEST_P(StoppedRunSweep, FailingFromAnyOperationOn) {
    for (int at : operationsToStopAt()) {
        if (HasFailure()) return;
        // The commit record is handed to the system when its flush fails.
        expectRecovered(at, at >= commitFlush, [&](const std::filesystem::path& root) {
            FaultyRun failing;
            failing.switches = switches;
            failing.fault = test::Fault::failFromThenOn;
            failing.at = at;
            failing.run(root);
        });
    }
}

// The power fails at any operation: what was not flushed to disk, and names
// not synced into their folder, are lost; one normal run afterwards ends as
// the uninterrupted run (or, once the commit record reached the disk, as a
// second one) left every file.
TEST_P(StoppedRunSweep, PowerLostAtAnyOperation) {
    if (std::get<0>(GetParam()).strideBeforeCommit != 1) return;
    for (int at : operationsToStopAt()) {
        SCOPED_TRACE("power lost at operation " + std::to_string(at));
        test::TempTree copy(scratchFolder());
        copyTree(board.root(), copy.root());
        EXPECT_TRUE(powerCutAt(copy.root(), at, switches));
        FaultyRun normal;
        normal.switches = switches;
        normal.run(copy.root());
        Snapshot files = boardFiles(copy);
        if (files != referenceAfterASecondRun) {
            EXPECT_EQ(differences(reference, files), "");
        }
        if (HasFailure()) return;
    }
}

INSTANTIATE_TEST_SUITE_P(Shards, StoppedRunSweep,
                         ::testing::Combine(::testing::ValuesIn(scenarios), ::testing::Range(0, shards)),
                         [](const ::testing::TestParamInfo<StoppedRunSweep::ParamType>& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::to_string(std::get<1>(info.param));
                         });

const std::string stamp = "12-21-1993 07:05:09";

// The journal found at the start: a whole commit record is finished, a torn
// one undone, one that recorded no change removed; one line says which.
TEST_F(StoppedRun, TheNextStartFinishesUndoesOrRemovesTheJournal) {
    EXPECT_EQ(stoppedDeadThenRun(firstCommitRename),
              Lines{stamp + " KORVEX.JNL of a stopped run held a whole commit: the commit was finished"});
    int recordWrite = commitFlush - 1;
    ASSERT_EQ(trail[static_cast<std::size_t>(recordWrite - 1)].rfind("write", 0), 0U);
    Lines undone = stoppedDeadThenRun(recordWrite);
    ASSERT_FALSE(undone.empty());
    EXPECT_EQ(undone.front(), stamp + " KORVEX.JNL of a stopped run held no whole commit: its changes were undone");
    int begun = test::firstOperation(trail, "syncDirectory");
    Lines removed = stoppedDeadThenRun(begun + 1);
    ASSERT_FALSE(removed.empty());
    EXPECT_EQ(removed.front(), stamp + " KORVEX.JNL of a stopped run recorded no change: it was removed");
}

// A failure anywhere in the step that saves the cut lines and replaces the
// log is retried by the error trap: every cut line is in CALLERS.TRM once,
// and the run ends as an uninterrupted one.
TEST_F(StoppedRun, ARetriedTrimSavesEachCutLineOnce) {
    int first = test::firstOperation(trail, "openAppend", "CALLERS.TRM");
    int last = test::firstOperation(trail, "renameOver", "CALLERS.LOG.KVJ");
    ASSERT_GT(first, 0);
    ASSERT_GT(last, first);
    for (int at = first; at <= last; ++at) {
        SCOPED_TRACE("operation " + std::to_string(at) + ": " + trail[static_cast<std::size_t>(at - 1)]);
        test::TempTree copy(scratchFolder());
        copyTree(board.root(), copy.root());
        FaultyRun retried;
        retried.fault = test::Fault::failOnce;
        retried.at = at;
        retried.run(copy.root());
        EXPECT_EQ(differences(reference, boardFiles(copy)), "");
        EXPECT_EQ(copy.read("c/BBS/MWORK/CALLERS.TRM"), reference.at("c/BBS/MWORK/CALLERS.TRM"));
    }
}

// A run stopped after its commit record and before its renames (as a power
// cut does it), then the BBS appends calls, then a normal run: the late
// commit carries the new calls over into the trimmed log, and the board ends
// as after an uninterrupted run, the same calls and a second run.
TEST_F(StoppedRun, ACommitFinishedLateKeepsWhatTheBbsAppendedSince) {
    const std::string log = "c/BBS/MWORK/CALLERS.LOG";
    const std::string calls = test::crlfLines(laterCalls(3));
    test::TempTree uninterrupted(scratchFolder());
    copyTree(board.root(), uninterrupted.root());
    FaultyRun once;
    once.run(uninterrupted.root());
    uninterrupted.write(log, uninterrupted.read(log) + calls);
    FaultyRun next;
    next.run(uninterrupted.root());

    test::TempTree copy(scratchFolder());
    copyTree(board.root(), copy.root());
    ASSERT_TRUE(stoppedAt(copy.root(), firstCommitRename, switches));
    copy.write(log, copy.read(log) + calls);
    FaultyRun recovering;
    recovering.run(copy.root());
    EXPECT_EQ(differences(boardFiles(uninterrupted), boardFiles(copy)), "");
}

// A commit with a target that cannot take its rename (a folder where a
// bulletin goes) changes nothing, stops the run before the upload checker and
// leaves no journal; once the folder is gone the next run does the work.
TEST(StoppedRunCommit, ACommitThatCannotBeMadeChangesNothing) {
    const std::vector<std::string> checking = {"/T1", "/ST", "/D", "/U"};
    test::TempTree board(scratchFolder());
    makeStoppedRunBoard(board);
    test::TempTree uninterrupted(scratchFolder());
    copyTree(board.root(), uninterrupted.root());
    FaultyRun once;
    once.switches = checking;
    once.run(uninterrupted.root());

    Snapshot before = boardFiles(board);
    std::string bulletin = board.read("c/BBS/DISPLAY/LAST.BBS");
    std::filesystem::remove(board.path("c/BBS/DISPLAY/LAST.BBS"));
    std::filesystem::create_directories(board.path("c/BBS/DISPLAY/LAST.BBS"));
    FaultyRun blocked;
    blocked.switches = checking;
    blocked.run(board.root());
    EXPECT_NE(blocked.console.find("The run's changes could not be committed and were undone; run ended."),
              std::string::npos)
        << blocked.console;
    std::filesystem::remove(board.path("c/BBS/DISPLAY/LAST.BBS"));
    board.write("c/BBS/DISPLAY/LAST.BBS", bulletin);
    EXPECT_EQ(differences(before, boardFiles(board)), "");
    EXPECT_FALSE(board.exists("work/KORVEX.JNL"));

    FaultyRun next;
    next.switches = checking;
    next.run(board.root());
    EXPECT_EQ(differences(boardFiles(uninterrupted), boardFiles(board)), "");
}

// A fresh start stopped at any of its operations (the records of its
// removals of the statistics files included), then a nightly run: the board ends as after the
// fresh start and the nightly run, or as after the nightly run alone, never
// as a mix.
TEST(StoppedRunFreshStart, StoppedAtEachDeletionThenANightlyRun) {
    const std::vector<std::string> fresh = {"/F", "/T1", "/ST", "/D"};
    test::TempTree board(scratchFolder());
    makeStoppedRunBoard(board);
    auto after = [&](const std::vector<std::vector<std::string>>& runs) {
        test::TempTree copy(scratchFolder());
        copyTree(board.root(), copy.root());
        for (const auto& switches : runs) {
            FaultyRun run;
            run.switches = switches;
            run.run(copy.root());
        }
        return boardFiles(copy);
    };
    Snapshot freshThenNightly = after({fresh, nightlySwitches});
    Snapshot nightlyAlone = after({nightlySwitches});
    FaultyRun traced;
    traced.switches = fresh;
    test::TempTree tracing(scratchFolder());
    copyTree(board.root(), tracing.root());
    traced.run(tracing.root());
    std::vector<int> stops;
    for (int at = 1; at <= traced.operations; ++at) {
        const std::string& operation = traced.trail[static_cast<std::size_t>(at - 1)];
        if (operation.rfind("remove", 0) == 0 || operation.find("KORVEX.JNL") != std::string::npos || at % 5 == 0) {
            stops.push_back(at);
        }
    }
    ASSERT_GT(test::firstOperation(traced.trail, "write", "KORVEX.JNL"), 0);
    for (int at : stops) {
        SCOPED_TRACE("fresh start stopped at operation " + std::to_string(at) + ": " +
                     traced.trail[static_cast<std::size_t>(at - 1)]);
        test::TempTree copy(scratchFolder());
        copyTree(board.root(), copy.root());
        ASSERT_TRUE(stoppedAt(copy.root(), at, fresh));
        FaultyRun nightly;
        nightly.run(copy.root());
        Snapshot files = boardFiles(copy);
        if (files != freshThenNightly) {
            EXPECT_EQ(differences(nightlyAlone, files), "");
        }
        if (::testing::Test::HasFailure()) return;
    }
}

}  // namespace
}  // namespace korvex
