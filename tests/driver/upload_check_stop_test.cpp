// A run stopped dead while it checks uploads, followed by one normal run,
// leaves the board exactly as an uninterrupted run does: the uploads, the
// upload listing, UPLOAD.DAT, and no queue, progress or scratch files. The
// stop is real: the run is a forked child that ends with _exit at the k-th
// change of a file, or that a fake program kills before or halfway through
// its work.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "driver/e2e_tree.h"
#include "driver/run.h"
#include "support/faulty_file_system.h"

namespace korvex {
namespace {

namespace fs = std::filesystem;
using namespace e2e;

// Stops the process at the k-th change it is asked for once the upload
// checker has started (the first use of its scratch folder): the opening of
// a file for writing, a rename, a removal, a folder made or removed. A stop
// among the writes into an open file leaves what a stop at its opening or
// at the rename that follows leaves.
void stopAtChange(test::FaultyFileSystem& files, int change) {
    files.counted = test::Counted::treeChangesOnly;
    files.countFrom = "$TMP";
    files.fault = test::Fault::stopDead;
    files.at = change;
}

// The fake archivers and scanner of the whole-run tests, which can also kill
// the run that started them: the n-th program started ("control/STOP_AT"
// holds n and "before" or "half") kills its parent before it does anything,
// or halfway through its work (after the first file a repack moves, after
// the work of the others).
const char* stoppingProgram = R"sh(#!/bin/sh
tool=${0##*/}
n=$(( $(cat "$control/COUNT" 2>/dev/null || echo 0) + 1 ))
echo $n > "$control/COUNT"
at=0
if [ -f "$control/STOP_AT" ]; then read -r at when < "$control/STOP_AT"; fi
stop() { if [ "$n" = "$at" ] && [ "$when" = "$1" ]; then kill -9 $PPID; exit 0; fi; }
stop before
case "$tool $1" in
"SCAN /A")
    stop half
    if grep -q VIRUS ./* 2>/dev/null; then exit 1; fi
    exit 0 ;;
"ARJ t" | "PKUNZIP -t") stop half; exit 0 ;;
"ARJ e" | "PKUNZIP -e")
    name=${2##*/}
    cp "$2" "${name%.*}.TXT"
    stop half
    exit 0 ;;
"PKZIP -M")
    archive=$2
    shift 2
    if [ "$1" = '*.*' ]; then set -- *; fi
    for f; do printf '[%s]\n' "$f" >> "$archive"; cat "$f" >> "$archive"; rm -f "$f"; stop half; done
    exit 0 ;;
esac
printf '[comment]\n' >> "$1"
stop half
cat >> "$1"
)sh";

class UploadCheckStop : public ::testing::Test {
protected:
    void SetUp() override {
        installFakePrograms(tools, stoppingProgram);
        uploadBoard(board);
        seenCallThen(board, "work", "c/BBS/MWORK/CALLERS.LOG",
                     {"****************************************",
                      "Eve Stone Logged on at 12-21-93 10:00, at 14400 baud", "    Uploaded file: GOOD.ARJ",
                      "    Uploaded file: BAD.ZIP",
                      "Eve Stone Logged off at 12-21-93 10:30"});
    }

    // A fresh copy of the board.
    std::unique_ptr<test::TempTree> copyOfBoard() const {
        auto copy = std::make_unique<test::TempTree>();
        for (const auto& [relative, bytes] : board.snapshot()) copy->write(relative, bytes);
        return copy;
    }

    void setStop(int program, const std::string& when) const {
        fs::remove(tools.path("control/COUNT"));
        if (program == 0) {
            fs::remove(tools.path("control/STOP_AT"));
        } else {
            tools.write("control/STOP_AT", std::to_string(program) + " " + when + "\n");
        }
    }

    // One "/U" run, stopped at the given change (0: never).
    void run(const test::TempTree& tree, int change) const {
        test::FakeClock clock;
        test::FakeConsole console;
        test::FakeKeyboard keyboard;
        auto host = makeHostFileSystem(tree.path("work").string(), {{'C', tree.path("c").string()}});
        test::FaultyFileSystem files(*host);
        stopAtChange(files, change);
        auto commands = makeHostCommandInterpreter(files, {tools.path("bin").string()});
        runKorvex({clock, console, keyboard, files, commands.get()}, {"/U"});
    }

    // The run in a forked child; true when it was stopped.
    bool stoppedRun(const test::TempTree& tree, int change) const {
        pid_t child = fork();
        if (child == 0) {
            run(tree, change);
            _exit(3);
        }
        int status = 0;
        waitpid(child, &status, 0);
        return !(WIFEXITED(status) && WEXITSTATUS(status) == 3);
    }

    void normalRun(const test::TempTree& tree) const {
        setStop(0, "");
        run(tree, 0);
    }

    // Every file of the board but the activity log.
    static std::map<std::string, std::string> result(const test::TempTree& tree) {
        auto files = tree.snapshot();
        files.erase("work/KORVEX.LOG");
        return files;
    }

    // The files that differ, each with what it holds on either side.
    static std::string differences(const std::map<std::string, std::string>& got,
                                   const std::map<std::string, std::string>& expected) {
        std::string report;
        auto describe = [](const std::map<std::string, std::string>& files, const std::string& name) {
            auto it = files.find(name);
            return it == files.end() ? std::string("(none)") : "\"" + it->second + "\"";
        };
        std::set<std::string> names;
        for (const auto& [name, bytes] : got) names.insert(name);
        for (const auto& [name, bytes] : expected) names.insert(name);
        for (const std::string& name : names) {
            if (describe(got, name) == describe(expected, name)) continue;
            report += name + ": " + describe(got, name) + " instead of " + describe(expected, name) + "\n";
        }
        return report;
    }

    // The board after an uninterrupted run and a normal one; notes the
    // programs the first run started.
    std::map<std::string, std::string> uninterrupted() {
        auto tree = copyOfBoard();
        setStop(0, "");
        EXPECT_FALSE(stoppedRun(*tree, 0));
        programs = std::stoi(tools.read("control/COUNT"));
        normalRun(*tree);
        return result(*tree);
    }

    int programs = 0;

    test::TempTree tools;
    test::TempTree board;
};

TEST_F(UploadCheckStop, AStopAtAnyChangeIsMadeGoodByTheNextRun) {
    auto expected = uninterrupted();
    ASSERT_FALSE(expected.contains("work/UPCHK.DAT"));
    ASSERT_EQ(expected.at("c/BBS/UP/GOOD.ZIP"), "[GOOD.TXT]\ngood stuff\n[DESC.SDI]\n" + fit("A good archive", 40) +
                                                    "\r\n" + fit("Second line", 40) + "\r\n[comment]\nWelcome\r\n");
    int stops = 0;
    for (int change = 1;; ++change) {
        auto tree = copyOfBoard();
        setStop(0, "");
        if (!stoppedRun(*tree, change)) break;
        ++stops;
        normalRun(*tree);
        ASSERT_EQ(differences(result(*tree), expected), "") << "stopped at change " << change;
    }
    EXPECT_GT(stops, 30);
}

TEST_F(UploadCheckStop, AProgramKilledBeforeOrHalfwayThroughItsWorkIsMadeGoodByTheNextRun) {
    auto expected = uninterrupted();
    ASSERT_GE(programs, 10);
    for (const char* when : {"before", "half"}) {
        for (int program = 1; program <= programs; ++program) {
            auto tree = copyOfBoard();
            setStop(program, when);
            ASSERT_TRUE(stoppedRun(*tree, 0)) << when << " program " << program;
            normalRun(*tree);
            ASSERT_EQ(differences(result(*tree), expected), "")
                << "killed " << when << " its work: program " << program;
        }
    }
}

}  // namespace
}  // namespace korvex
