#pragma once
// A small board for stopping runs anywhere: two file areas with listings, an
// upload folder with three uploads and fake archivers and scanner, a
// watched file, a first evening that an earlier run has counted, and a
// second evening of downloads and uploads that the nightly run "/T1 /ST /D"
// scans, records and trims away in part. Each run starts from a copy of the
// board; after a stopped run and one normal run, every file but KORVEX.LOG
// must be as the uninterrupted run left it (the fake programs note their
// calls in "control", which is not compared).
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "driver/e2e_tree.h"
#include "support/faulty_file_system.h"

namespace korvex::e2e {

using Snapshot = std::map<std::string, std::string>;

inline const std::vector<std::string> nightlySwitches = {"/T1", "/ST", "/D"};

// The board as the earlier run left it, with the second evening appended.
void makeStoppedRunBoard(const test::TempTree& tree);
// Calls of a third evening, each a logon, a few downloads and a logoff, for
// the BBS to append while a run works.
Lines laterCalls(int count);

// The whole run in-process on a copy of a board at root, through a faulty
// file system; the number of operations it made.
struct FaultyRun {
    test::Fault fault = test::Fault::none;
    int at = 0;
    std::vector<std::string> switches = nightlySwitches;
    int ctrlCAtPoll = 0;  // 0: never
    int operations = 0;
    int polls = 0;
    std::vector<std::string> trail;
    std::string console;
    void run(const std::filesystem::path& root);
};

// Runs a faulty run in a forked child that stops dead at operation at; false
// when the run ended before it.
bool stoppedAt(const std::filesystem::path& root, int at, const std::vector<std::string>& switches);
// Runs the run in a forked child on the power-loss model of the disk, which
// loses its power at operation at; false when the run ended before it.
bool powerCutAt(const std::filesystem::path& root, int at, const std::vector<std::string>& switches);

// The built binary started in a board's work folder, with the clock fixed at
// the in-process runs' time by a preloaded library.
struct BinaryRun {
    std::vector<std::string> switches = nightlySwitches;
    std::string diskBytes;           // the disk fills up after these bytes; empty: never
    bool distinctCodes = false;      // KORVEX_EXIT_CODES=distinct
    std::filesystem::path console;   // where its output goes; empty: nowhere
};
int startBinary(const std::filesystem::path& root, const BinaryRun& run);
// The status of a started binary once it ended.
int waitFor(int child);

// Where the many copies of a sweep go: memory (/dev/shm) where there is
// one, otherwise the temporary folder.
std::filesystem::path scratchFolder();

// Copies every file of one tree into another.
void copyTree(const std::filesystem::path& from, const std::filesystem::path& to);

// Every file of a tree but KORVEX.LOG.
Snapshot boardFiles(const test::TempTree& tree);
// The names of the files in which two snapshots differ, one per line.
std::string differences(const Snapshot& expected, const Snapshot& actual);

}  // namespace korvex::e2e
