// Files of an earlier run under the names the run needs for its temporary
// files (MWORK\TMP of the trim, GAMES.BAK of a listing's rewrite, $TMP.TMP of
// an upload's entry edit), each found beside its file, in place of a missing
// one, and with every name to keep it under taken. One nightly run with
// "/T1 /U" meets all three; each case is compared with the same run on the
// board without the leftover.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "driver/e2e_tree.h"

namespace korvex {
namespace {

namespace fs = std::filesystem;
using namespace e2e;

// The upload board with OLD.ZIP queued (its entry gets a description), a
// download found through GAMES.IDX and counted in GAMES.LST, and enough calls
// to trim to about 1000 bytes.
void leftoverBoard(const test::TempTree& tree) {
    uploadBoard(tree);
    tree.write("c/BBS/MWORK/FAREA.DAT", areaFile({{"C:\\BBS\\UP", games, uploadListing, "C:\\BBS\\FILES\\GAMES.IDX"}}));
    tree.write("c/BBS/FILES/GAMES.IDX", "DOOM.ZIP\r\n");
    tree.write("c/BBS/FILES/GAMES.LST",
               entry("DOOM.ZIP", "2393061", "12-10-93", "Doom shareware") + counter("41", "12-01-1993"));
    Lines calls;
    for (const char* name : {"Ann Lee", "Bob Ray", "Cy Dee", "Dan Fox", "Eve Stone", "Fay Wong"}) {
        calls.push_back("****************************************");
        calls.push_back(std::string(name) + " Logged on at 12-21-93 10:00, at 14400 baud");
        calls.push_back("    Downloaded file: DOOM.ZIP     (Zmodem)");
        calls.push_back(std::string(name) + " Logged off at 12-21-93 10:30");
    }
    seenCallThen(tree, "work", "c/BBS/MWORK/CALLERS.LOG", calls);
    installFakePrograms(tree);
}

int nightlyRun(const test::TempTree& tree) {
    test::InProcessRun korvex;
    korvex.drives = {{'C', tree.path("c").string()}};
    korvex.programFolders = {tree.path("bin").string()};
    return korvex.run(tree.path("work"), {"/T1", "/U"});
}

enum class Found { besideItsFile, inPlaceOfItsFile, withEveryNameTaken };

struct Leftover {
    const char* name;
    std::string path;      // in the tree
    std::string dosPath;   // as KORVEX.LOG names it
    std::string original;  // the file it stands for, in the tree
    std::string dosOriginal;
    std::string keptStem;  // in the tree: the name it is kept under, without ".nnn"
    std::string dosKept;   // the first name it is kept under
    int process;           // of the step that keeps it
};

const Leftover leftovers[] = {
    {"trim", "c/BBS/MWORK/TMP", "C:\\BBS\\MWORK\\TMP", "c/BBS/MWORK/CALLERS.LOG", "C:\\BBS\\MWORK\\CALLERS.LOG",
     "c/BBS/MWORK/TMP", "C:\\BBS\\MWORK\\TMP.001", 4},
    {"listing", "c/BBS/FILES/GAMES.BAK", "C:\\BBS\\FILES\\GAMES.BAK", "c/BBS/FILES/GAMES.LST",
     "C:\\BBS\\FILES\\GAMES.LST", "c/BBS/FILES/GAMES", "C:\\BBS\\FILES\\GAMES.001", 13},
    {"entry", "c/BBS/UP/$TMP.TMP", "C:\\BBS\\UP\\$TMP.TMP", "c/BBS/UP/UPLOAD.LST", "C:\\BBS\\UP\\UPLOAD.LST",
     "c/BBS/UP/$TMP", "C:\\BBS\\UP\\$TMP.001", 20},
};

struct LeftoverCase {
    const Leftover* leftover;
    Found found;
};

void PrintTo(const LeftoverCase& c, std::ostream* out) {
    static const char* found[] = {"beside its file", "in place of its file", "with every name taken"};
    *out << c.leftover->name << " " << found[static_cast<int>(c.found)];
}

std::vector<LeftoverCase> leftoverCases() {
    std::vector<LeftoverCase> cases;
    for (const Leftover& leftover : leftovers) {
        for (Found found : {Found::besideItsFile, Found::inPlaceOfItsFile, Found::withEveryNameTaken}) {
            cases.push_back({&leftover, found});
        }
    }
    return cases;
}

std::string numbered(const std::string& stem, int number) {
    std::string digits = std::to_string(number);
    return stem + "." + std::string(3 - digits.size(), '0') + digits;
}

// The board's files (drive C: and the work folder) with their bytes.
using Files = std::map<std::string, std::string>;

Files boardFiles(const test::TempTree& tree) {
    Files files = tree.snapshot();
    std::erase_if(files, [](const auto& file) {
        return !file.first.starts_with("c/") && !file.first.starts_with("work/");
    });
    return files;
}

// The same names, and each file the same bytes.
void expectSameFiles(const Files& got, const Files& expected) {
    auto names = [](const Files& files) {
        Lines out;
        for (const auto& file : files) out.push_back(file.first);
        return out;
    };
    ASSERT_EQ(names(got), names(expected));
    for (const auto& [name, bytes] : expected) EXPECT_EQ(got.at(name), bytes) << name;
}

// KORVEX.LOG without its one line holding the text; fails when it does not
// hold exactly one.
Lines withoutTheLineHolding(const std::string& log, const std::string& text) {
    Lines lines = linesOf(log);
    auto holds = [&](const std::string& line) { return line.find(text) != std::string::npos; };
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), holds), 1) << text << "\n" << log;
    lines.erase(std::remove_if(lines.begin(), lines.end(), holds), lines.end());
    return lines;
}

class LeftoverRun : public ::testing::TestWithParam<LeftoverCase> {};

TEST_P(LeftoverRun, IsNeverDeletedAndTheRunIsOtherwiseTheRunWithoutIt) {
    const Leftover& leftover = *GetParam().leftover;
    test::TempTree reference;
    leftoverBoard(reference);
    ASSERT_EQ(nightlyRun(reference), 0);
    Files expected = boardFiles(reference);
    const std::string referenceLog = expected["work/KORVEX.LOG"];
    expected.erase("work/KORVEX.LOG");

    test::TempTree tree;
    leftoverBoard(tree);
    // The board's files as the reference run left them, and its KORVEX.LOG
    // with one line more.
    auto expectTheReferenceRunAnd = [&](const std::string& line) {
        Files got = boardFiles(tree);
        EXPECT_EQ(withoutTheLineHolding(got["work/KORVEX.LOG"], line), linesOf(referenceLog));
        got.erase("work/KORVEX.LOG");
        expectSameFiles(got, expected);
    };
    const std::string stranger = "a copy of an earlier run\r\n";
    switch (GetParam().found) {
        case Found::besideItsFile:
            tree.write(leftover.path, stranger);
            ASSERT_EQ(nightlyRun(tree), 0);
            expected[numbered(leftover.keptStem, 1)] = stranger;
            expectTheReferenceRunAnd(" Left-over " + leftover.dosPath + " of an earlier run kept as " +
                                     leftover.dosKept);
            break;
        case Found::inPlaceOfItsFile:
            fs::rename(tree.path(leftover.original), tree.path(leftover.path));
            ASSERT_EQ(nightlyRun(tree), 0);
            expectTheReferenceRunAnd(" Left-over " + leftover.dosPath + " of an earlier run restored as " +
                                     leftover.dosOriginal + ", which was missing");
            break;
        case Found::withEveryNameTaken: {
            tree.write(leftover.path, stranger);
            for (int number = 1; number <= 999; ++number) tree.write(numbered(leftover.keptStem, number), "taken");
            const std::string original = tree.read(leftover.original);
            ASSERT_EQ(nightlyRun(tree), 0);
            // The step that needs the name is logged and skipped: its file
            // stays as it was, and so do the leftover and every name taken.
            EXPECT_EQ(tree.read(leftover.path), stranger);
            EXPECT_EQ(tree.read(leftover.original), original);
            for (int number = 1; number <= 999; ++number) {
                ASSERT_EQ(tree.read(numbered(leftover.keptStem, number)), "taken");
            }
            EXPECT_NE(tree.read("work/KORVEX.LOG")
                          .find(" Situation 58 encountered in process " + std::to_string(leftover.process) + "\r\n"),
                      std::string::npos)
                << tree.read("work/KORVEX.LOG");
            break;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Leftovers, LeftoverRun, ::testing::ValuesIn(leftoverCases()));

}  // namespace
}  // namespace korvex
