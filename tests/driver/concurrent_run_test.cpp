// A nightly run is never alone: a second korvex may start in the same work
// folder at any moment, and the BBS appends calls to its caller log and
// entries to its listings while korvex works. Whole runs of the built binary
// (and, where a stop must fall on one operation, of the run in-process) on
// the small board of the stopped-run tests; each ends as the same work done
// without interference.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>

#include "driver/run.h"
#include "driver/stopped_run_board.h"
#include "platform/text_files.h"

namespace korvex {
namespace {

using namespace e2e;

const std::string logPath = "c/BBS/MWORK/CALLERS.LOG";
const std::string trimPath = "c/BBS/MWORK/CALLERS.TRM";
const std::string listingPath = "c/BBS/FILES/GAMES.LST";
const std::string workPath = "work/KORVEX.WRK";
// An upload's entry that the BBS adds to a listing while korvex works.
const std::string addedEntry = entry("ADDED.ZIP", "4242", "12-21-93", "Added while korvex ran");

// Appends lines to a file one at a time, each append opening and closing it
// as a DOS program does.
void appendOneByOne(const std::filesystem::path& file, const Lines& lines, useconds_t pause) {
    for (const std::string& line : lines) {
        int out = ::open(file.c_str(), O_WRONLY | O_APPEND);
        std::string bytes = line + "\r\n";
        if (out < 0 || ::write(out, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) ::_exit(1);
        ::close(out);
        if (pause > 0) ::usleep(pause);
    }
}

// The lines cut since the board was made and the log's lines that no run has
// cut yet: together every line the BBS wrote, each once, but the entry
// boundary at each cut, which the cut lines end with and the log keeps too.
std::string everyLine(const std::string& cut, const std::string& kept) {
    const std::string boundary = "****************************************\r\n";
    std::string lines = cut + kept;
    for (std::size_t at; (at = lines.find(boundary + boundary)) != std::string::npos;) lines.erase(at, boundary.size());
    return lines;
}

class ConcurrentRun : public ::testing::Test {
protected:
    void SetUp() override { makeStoppedRunBoard(board); }

    std::unique_ptr<test::TempTree> copyOfBoard() {
        auto copy = std::make_unique<test::TempTree>(scratchFolder());
        copyTree(board.root(), copy->root());
        return copy;
    }

    // The board after runs of the built binary with the switches, one after
    // the other, with the later calls appended after the first.
    Snapshot afterRuns(const std::vector<std::string>& switches, int runs, const Lines& appended = {}) {
        auto owned = copyOfBoard();
        test::TempTree& copy = *owned;
        for (int k = 0; k < runs; ++k) {
            EXPECT_EQ(waitFor(startBinary(copy.root(), {switches, "", false, {}})), 0);
            if (k > 0 || appended.empty()) continue;
            copy.write(logPath, copy.read(logPath) + test::crlfLines(appended));
            copy.write(listingPath, copy.read(listingPath) + addedEntry);
        }
        return boardFiles(copy);
    }

    test::TempTree board{scratchFolder()};
};

// A run that finds the folder held changes nothing, says so on the console
// and in KORVEX.LOG naming the other run, and ends with its own code; the
// check reports the run in progress.
TEST_F(ConcurrentRun, ARunThatFindsAnotherOneWorkingChangesNothing) {
    auto owned = copyOfBoard();
        test::TempTree& copy = *owned;
    auto host = makeHostFileSystem(copy.path("work").string());
    auto held = host->tryLock(lockFileName);
    ASSERT_NE(held, nullptr);
    held->describe("process 4242, started 12-21-1993 04:10:00, switches /T200 /ST\r\n");
    std::string logBefore = copy.read("work/KORVEX.LOG");
    Snapshot before = boardFiles(copy);

    int status = waitFor(startBinary(copy.root(), {nightlySwitches, "", true, copy.path("console.txt")}));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), exitCode::otherRun);
    const std::string said = "Another korvex run is working in this folder (process 4242, started 12-21-1993 "
                             "04:10:00, switches /T200 /ST); this run changed nothing";
    EXPECT_NE(copy.read("console.txt").find(said + "."), std::string::npos) << copy.read("console.txt");
    EXPECT_EQ(copy.read("work/KORVEX.LOG"), logBefore + "12-21-1993 07:05:09 " + said + "\r\n");
    std::filesystem::remove(copy.path("console.txt"));
    Snapshot after = boardFiles(copy);
    EXPECT_EQ(differences(before, after), "");

    std::vector<std::string> check = {"--check"};
    check.insert(check.end(), nightlySwitches.begin(), nightlySwitches.end());
    status = waitFor(startBinary(copy.root(), {check, "", false, copy.path("check.txt")}));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
    EXPECT_NE(copy.read("check.txt").find("PROBLEM: a korvex run is in progress in this folder (process 4242, "
                                          "started 12-21-1993 04:10:00, switches /T200 /ST); a run started now "
                                          "would change nothing"),
              std::string::npos)
        << copy.read("check.txt");
}

// A second run started at any moment of a first either finds it working and
// changes nothing, or runs wholly before or after it: the board ends as after
// one run or as after two.
TEST_F(ConcurrentRun, ASecondRunStartedAtAnyMomentOfAFirst) {
    Snapshot once = afterRuns(nightlySwitches, 1);
    Snapshot twice = afterRuns(nightlySwitches, 2);
    auto timing = copyOfBoard();
    auto start = std::chrono::steady_clock::now();
    waitFor(startBinary(timing->root(), {}));
    auto span = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count();
    for (unsigned seed = 1; seed <= 12; ++seed) {
        std::mt19937 random(seed);
        auto delay = std::uniform_int_distribution<long>(0, span)(random);
        SCOPED_TRACE("seed " + std::to_string(seed) + ", second run after " + std::to_string(delay) + " us");
        auto owned = copyOfBoard();
        test::TempTree& copy = *owned;
        int first = startBinary(copy.root(), {nightlySwitches, "", true, {}});
        ::usleep(static_cast<useconds_t>(delay));
        int second = startBinary(copy.root(), {nightlySwitches, "", true, {}});
        int firstStatus = waitFor(first);
        int secondStatus = waitFor(second);
        ASSERT_TRUE(WIFEXITED(firstStatus) && WIFEXITED(secondStatus));
        int refused = (WEXITSTATUS(firstStatus) == exitCode::otherRun) + (WEXITSTATUS(secondStatus) == exitCode::otherRun);
        EXPECT_EQ(differences(refused == 1 ? once : twice, boardFiles(copy)), "");
        EXPECT_FALSE(copy.exists("work/KORVEX.LCK"));
    }
}

// The BBS appends calls a line at a time during the whole run and after it,
// and an upload's entry to a listing; after that run and the next, every line
// is once in CALLERS.LOG or among the new cut lines of CALLERS.TRM, and each
// is counted once: the listings (the new entry kept) and the statistics are
// those of the same work done without interference.
class BbsWriting : public ConcurrentRun, public ::testing::WithParamInterface<std::vector<std::string>> {};

TEST_P(BbsWriting, CallsAppendedLineByLineDuringTheRun) {
    const std::vector<std::string> switches = GetParam();
    const Lines calls = laterCalls(40);
    Snapshot reference = afterRuns(switches, 2, calls);
    const std::size_t trimBefore = board.read(trimPath).size();
    std::string expectedLines = everyLine(reference.at(trimPath).substr(trimBefore), reference.at(logPath));
    for (useconds_t pause : {0u, 50u, 200u, 2000u}) {
        SCOPED_TRACE("a pause of " + std::to_string(pause) + " us after each line");
        auto owned = copyOfBoard();
        test::TempTree& copy = *owned;
        pid_t writer = ::fork();
        if (writer == 0) {
            Lines firstHalf(calls.begin(), calls.begin() + static_cast<std::ptrdiff_t>(calls.size() / 2));
            Lines secondHalf(calls.begin() + static_cast<std::ptrdiff_t>(calls.size() / 2), calls.end());
            appendOneByOne(copy.path(logPath), firstHalf, pause);
            appendOneByOne(copy.path(listingPath), {addedEntry.substr(0, addedEntry.size() - 2)}, 0);
            appendOneByOne(copy.path(logPath), secondHalf, pause);
            ::_exit(0);
        }
        waitFor(startBinary(copy.root(), {switches, "", false, {}}));
        waitFor(writer);
        waitFor(startBinary(copy.root(), {switches, "", false, {}}));
        Snapshot files = boardFiles(copy);
        EXPECT_EQ(everyLine(files.at(trimPath).substr(trimBefore), files.at(logPath)), expectedLines);
        for (const char* name : {"c/BBS/FILES/GAMES.LST", "c/BBS/FILES/UTILS.LST", "work/KORVEX.TIM", "work/KORVEX.DLD",
                                 "work/KORVEX.FIL", "work/KORVEX.GUY"}) {
            EXPECT_EQ(files.at(name), reference.at(name)) << name;
        }
    }
}

// A run that finds the BBS half-way through writing a line, at any byte of
// it, leaves that line for the next run: after the next one the board is as
// after two runs that met only whole lines.
TEST_F(ConcurrentRun, ALineHalfWrittenAtTheRunIsCountedWholeByTheNext) {
    const Lines calls = laterCalls(2);
    Snapshot reference = afterRuns(nightlySwitches, 2, calls);
    const std::size_t trimBefore = board.read(trimPath).size();
    const std::string appended = test::crlfLines(calls);
    const std::vector<std::pair<const char*, std::size_t>> cuts = {
        {"in the entry boundary", 20},
        {"in the caller's name", appended.find("Late Cal") + 8},
        {"in a file name", appended.find("DOOM.Z") + 6},
        {"between a CR and its LF", appended.find('\r') + 1},
    };
    for (const auto& [where, cut] : cuts) {
        SCOPED_TRACE(where);
        auto owned = copyOfBoard();
        test::TempTree& copy = *owned;
        copy.write(logPath, copy.read(logPath) + appended.substr(0, cut));
        EXPECT_EQ(waitFor(startBinary(copy.root(), {nightlySwitches, "", false, {}})), 0);
        copy.write(logPath, copy.read(logPath) + appended.substr(cut));
        copy.write(listingPath, copy.read(listingPath) + addedEntry);
        EXPECT_EQ(waitFor(startBinary(copy.root(), {nightlySwitches, "", false, {}})), 0);
        Snapshot files = boardFiles(copy);
        EXPECT_EQ(everyLine(files.at(trimPath).substr(trimBefore), files.at(logPath)),
                  everyLine(reference.at(trimPath).substr(trimBefore), reference.at(logPath)));
        // Where the trims cut differs; KORVEX.WRK begins with the log's
        // length, which the next run reads on from.
        const std::string position = std::to_string(files.at(logPath).size());
        EXPECT_EQ(files.at(workPath).substr(0, files.at(workPath).find('\r')), " " + position + " ");
        Snapshot expected = reference;
        for (Snapshot* snapshot : {&files, &expected}) {
            std::string& work = snapshot->at(workPath);
            work.erase(0, work.find('\r'));
            for (const std::string& cutOrKept : {trimPath, logPath, std::string("work/KORVEX.FPR")}) snapshot->erase(cutOrKept);
        }
        EXPECT_EQ(differences(expected, files), "");
    }
}

INSTANTIATE_TEST_SUITE_P(Switches, BbsWriting,
                         ::testing::Values(std::vector<std::string>{"/T1", "/ST", "/D"}, std::vector<std::string>{"/D"}),
                         [](const ::testing::TestParamInfo<std::vector<std::string>>& info) {
                             return info.param.size() > 1 ? std::string("Trimmed") : std::string("NotTrimmed");
                         });

}  // namespace
}  // namespace korvex
