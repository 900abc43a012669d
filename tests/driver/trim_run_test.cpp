// The trim through the built binary: "/T5" on a log of twelve calls, each of
// five lines of 100 bytes, and a nightly run that then scans exactly the call
// it had not seen.
#include <gtest/gtest.h>

#include "driver/e2e_tree.h"

namespace korvex {
namespace {

using namespace e2e;
using test::crlfLines;

const std::string check(1, static_cast<char>(0xFB));
const char* names[] = {"Ann Lee",  "Bob Ray",  "Cy Dee",   "Dan Fox",  "Eve Stone", "Fay Wong",
                       "Gus Hill", "Hal Moss", "Ida Cole", "Jim Beam", "Kim Park",  "Lou Reed"};

std::string hour(int call) { return std::to_string(8 + call); }

// Call k (1 to 12) at hour 8 + k. Every line is 98 characters and CR LF, so
// line n ends at byte 100 n and separators are lines 1, 6, 11, ...; a longer
// last line makes the log longer by the extra bytes.
std::string callerLog(int extraBytes) {
    Lines lines;
    for (int k = 1; k <= 12; ++k) {
        std::string name = names[k - 1];
        lines.push_back(std::string(98, '*'));
        lines.push_back(fit(name + " Logged on at 12-20-93 " + hour(k) + ":05, at 2400 baud", 98));
        lines.push_back(fit("    Read bulletin 1", 98));
        lines.push_back(fit("    Selected Message Menu", 98));
        lines.push_back(fit(name + " Logged off at 12-20-93 " + hour(k) + ":30", 98));
    }
    lines.back() += blanks(extraBytes);
    return crlfLines(lines);
}

Lines callRecord(const std::string& name, int call) {
    return {name, "12-20-93 " + hour(call) + ":05", "2400", hour(call) + ":30", "", "", "", check, "", "", ""};
}

// The caller that the previous run saved, older than every call of the log.
const Lines oldTimer = {"Old Timer", "12-19-93 23:05", "2400", "23:30", "", "", "", "", "", "", ""};

struct TrimCase {
    const char* name;
    const char* switches;
    int extraBytes;
    int savedPosition;       // the first line of KORVEX.WRK before the run
    std::size_t keptFrom;    // first byte of the old log that is kept (0: not trimmed)
    std::size_t savedBytes;  // bytes appended to CALLERS.TRM
    int firstScannedCall;    // 13: none
    bool incremental;        // whether the run shows the calls it scans
};

// A case is listed by its name and switches, not by its bytes.
void PrintTo(const TrimCase& c, std::ostream* out) { *out << c.name << " " << c.switches; }

class TrimRun : public ::testing::TestWithParam<TrimCase> {};

TEST_P(TrimRun, CutsAtTheSeparatorAfterTheCutPointAndTheNextScanStartsAfterTheSeenBytes) {
    const TrimCase& c = GetParam();
    test::TempTree tree;
    plainBoard(tree);
    tree.write("bbs/MWORK/FAREA.DAT", "");
    tree.write("bbs/MWORK/CALLERS.TRM", "older\r\n");
    const std::string log = callerLog(c.extraBytes);
    tree.write("bbs/MWORK/CALLERS.LOG", log);
    Lines wrk = {" " + std::to_string(c.savedPosition) + " "};
    wrk.insert(wrk.end(), oldTimer.begin(), oldTimer.end());
    tree.writeLines("work/KORVEX.WRK", wrk);

    auto result = test::runBinary(tree.path("work"), c.switches);
    EXPECT_EQ(result.exitCode, 0);
    std::string console = "Brovik's-Utility V3.06\n\n";
    const std::string kept = log.substr(c.keptFrom);
    Lines saved = {" " + std::to_string(kept.size()) + " "};
    for (int k = c.firstScannedCall; k <= 12 && c.incremental; ++k) {
        console += fit(names[k - 1], 21) + " Logged on at 12-20-93 " + hour(k) + ":05 2400\nLogged off at " +
                   hour(k) + ":30\n";
    }
    for (int k = 12; k >= c.firstScannedCall; --k) {
        for (const auto& field : callRecord(std::string(names[k - 1]) + " ", k)) saved.push_back(field);
    }
    saved.insert(saved.end(), oldTimer.begin(), oldTimer.end());
    EXPECT_EQ(result.console, console);
    EXPECT_EQ(tree.read("bbs/MWORK/CALLERS.LOG"), kept);
    EXPECT_EQ(tree.read("bbs/MWORK/CALLERS.TRM"), "older\r\n" + log.substr(0, c.savedBytes));
    EXPECT_FALSE(tree.exists("bbs/MWORK/TMP"));
    EXPECT_EQ(tree.read("work/KORVEX.WRK"), crlfLines(saved));
    // The run's summary: the calls it counted and the bytes it cut; the
    // seconds it took are the host clock's.
    Lines logged = linesOf(tree.read("work/KORVEX.LOG"));
    ASSERT_EQ(logged.size(), 1u);
    const std::string summary = " Run done: " + std::to_string(13 - c.firstScannedCall) +
                                " call(s) counted, 0 download(s), 0 upload(s) checked, 0 failed, 0 left unchecked, " +
                                std::to_string(c.keptFrom) + " byte(s) trimmed, ";
    EXPECT_EQ(logged[0].substr(19, summary.size()), summary);
    EXPECT_TRUE(logged[0].ends_with(" second(s)")) << logged[0];
}

// 6000 bytes are not above 1.2 times the limit. At 6001 the cut point is
// byte 1001, the first byte of line 11, a separator: the new log starts
// there. With "/ST" the first line, then lines up to the one that ends at
// byte 1000, then the separator go to CALLERS.TRM. A previous run that
// stopped at byte 5500 (after the eleventh call) is followed by a scan of
// the twelfth call; one that saw the whole log scans nothing; one that
// stopped inside the cut part scans every call after it, the cut ones too,
// before the cut takes effect.
INSTANTIATE_TEST_SUITE_P(Limits, TrimRun,
                         ::testing::Values(TrimCase{"Bytes6000Saving", "/T5 /ST", 0, 5500, 0, 0, 12, true},
                                           TrimCase{"Bytes6001Saving", "/t5/st", 1, 5500, 1000, 1100, 12, true},
                                           TrimCase{"Bytes6001", "/T5", 1, 5500, 1000, 0, 12, true},
                                           TrimCase{"WholeLogSeen", "/T5", 1, 6001, 1000, 0, 13, true},
                                           TrimCase{"StoppedInTheCutPart", "/T5", 1, 500, 1000, 0, 2, true}),
                         [](const ::testing::TestParamInfo<TrimCase>& info) { return info.param.name; });

// Ctrl-C before the first line: the run is undone, the files a fresh start
// deletes included (its removals wait for the commit), and nothing else is
// changed: the trim comes after the scan.
TEST(TrimThenCtrlC, TheDeletionsOfAFreshStartAreUndoneWithTheRun) {
    test::TempTree tree;
    plainBoard(tree);
    const std::string log = callerLog(1);
    tree.write("bbs/MWORK/CALLERS.LOG", log);
    for (const char* name : {"WRK", "TIM", "DOR", "DLD", "UPL", "FIL", "GUY"}) {
        tree.writeLines(std::string("work/KORVEX.") + name, {" 1 "});
    }
    auto before = tree.snapshot();

    test::InProcessRun korvex;
    korvex.keyboard.keys = [](int) { return 3; };
    EXPECT_EQ(korvex.run(tree.path("work"), {"/F", "/T5"}), 0);

    EXPECT_EQ(tree.snapshot(), before);
    EXPECT_EQ(korvex.keyboard.polls, 1);
}

}  // namespace
}  // namespace korvex
