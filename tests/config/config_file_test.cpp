/*
 * Checks how KORVEX.CFG is turned into the configuration: eleven lines taken by position, then any
 * number of tally items up to a limit of 150. The fixture writes the lines to a temporary work
 * folder, runs the reader on its context and compares the stored values with the log. Bad or
 * missing lines go through the error trap, so one such line is logged and skipped while a second
 * ends the run. A file that is not there stops the run at once.
 */
#include "config/config_file.h"

#include <gtest/gtest.h>

#include "common/run_context.h"
#include "support/fakes.h"
#include "support/faulty_file_system.h"

namespace korvex {
namespace {

using test::crlfLines;

// The lines the reader takes by position: name, home folder, flagged-area switch, five bulletins,
// three custom events. Line n stands at index n - 1, which is how the tests replace a single one.
std::vector<std::string> elevenLines() {
    return {"Night Owl BBS", "C:\\TRIBBS", "ok", "LASTCALL", "TALLY", "NEWCALL", "TOP15", "HOURLY",
            "Ch   =   Chat   ; comment", "Qw=QWK packet", "Bu = Bulletin read"};
}

std::vector<std::string> withLines(std::vector<std::string> lines, const std::vector<std::string>& more) {
    lines.insert(lines.end(), more.begin(), more.end());
    return lines;
}

struct ConfigBoard : ::testing::Test {
    test::TempTree tree;
    test::FakeClock clock;
    test::FakeConsole console;
    test::FakeKeyboard keyboard;
    std::unique_ptr<FileSystem> files = makeHostFileSystem(tree.root().string());
    RunContext context{Services{clock, console, keyboard, *files}, ""};
    Config& config = context.config;

    ConfigBoard() {
        context.state.workDir = tree.root().string() + "\\";
        context.trap.arm();
    }

    // The context is kept between calls, so a test that reads several files in turn also sees
    // whatever the reader does not set afresh.
    void read(const std::vector<std::string>& lines) {
        tree.writeLines("KORVEX.CFG", lines);
        readConfiguration(context);
    }
    std::string log() const { return tree.read("KORVEX.LOG"); }
};

TEST_F(ConfigBoard, ReadsEveryValueOfAWholeFile) {
    read(withLines(elevenLines(), {"DOOM", "  Trade Wars  ", "LORD ; Legend of the Red Dragon", ""}));
    EXPECT_EQ(config.bbsName, "Night Owl BBS");
    EXPECT_EQ(config.bbsDir, "C:\\TRIBBS\\");
    EXPECT_TRUE(config.includeFlaggedAreas);
    const char* bulletins[] = {"LASTCALL", "TALLY", "NEWCALL", "TOP15", "HOURLY"};
    for (std::size_t k = 1; k <= 5; ++k) {
        EXPECT_EQ(config.bulletinFiles[k], std::string("C:\\TRIBBS\\DISPLAY\\") + bulletins[k - 1]);
    }
    const char* events[] = {"",
                            "LOGGED ON AT",
                            "DOWNLOADED FILE",
                            "SELECTED FILE MENU",
                            "UPLOADED FILE",
                            "ENTERED MESSAGE",
                            "SELECTED MESSAGE MENU",
                            "LOGGED OFF AT",
                            "NEW USER ADDED",
                            "CARRIER DETECTED!",
                            "CHAT",
                            "QWK PACKET",
                            "BULLETIN READ"};
    for (std::size_t k = 1; k <= 12; ++k) EXPECT_EQ(config.eventTexts[k], events[k]) << k;
    EXPECT_EQ(config.customEventLabels[1], "Ch");
    EXPECT_EQ(config.customEventLabels[2], "Qw");
    EXPECT_EQ(config.customEventLabels[3], "Bu");
    // A semicolon cuts the item together with the blanks before it. Without one, blanks at both
    // ends stay, and an empty line is an item too.
    EXPECT_EQ(config.tallyItems, (std::vector<std::string>{"DOOM", "  Trade Wars  ", "LORD", ""}));
    EXPECT_EQ(context.trap.currentFile1, "KORVEX.CFG");
    EXPECT_FALSE(tree.exists("KORVEX.LOG"));
    EXPECT_EQ(context.trap.errorCount(), 0);
}

TEST_F(ConfigBoard, HomeFolderEndsInOneBackslash) {
    // A backslash already there is not doubled, a forward slash does not count as one, and an
    // empty line still gets its backslash.
    const std::pair<std::string, std::string> cases[] = {
        {"C:\\TRIBBS", "C:\\TRIBBS\\"}, {"C:\\TRIBBS\\", "C:\\TRIBBS\\"}, {"", "\\"}, {"/srv/bbs", "/srv/bbs\\"}};
    for (const auto& [line, dir] : cases) {
        auto lines = elevenLines();
        lines[1] = line;
        read(lines);
        EXPECT_EQ(config.bbsDir, dir) << line;
        EXPECT_EQ(config.bulletinFiles[3], dir + "DISPLAY\\NEWCALL");
    }
}

TEST_F(ConfigBoard, FlaggedAreasNeedOkInAnyCase) {
    // The two letters count wherever they stand side by side, so bOOKs turns the areas on while O
    // K does not.
    const std::pair<std::string, bool> cases[] = {
        {"OK", true}, {"ok", true}, {"Ok please", true}, {"bOOKs", true}, {"oK", true},
        {"O K", false}, {"", false}, {"NO", false}, {"KO", false}};
    for (const auto& [line, on] : cases) {
        auto lines = elevenLines();
        lines[2] = line;
        read(lines);
        EXPECT_EQ(config.includeFlaggedAreas, on) << line;
    }
}

TEST_F(ConfigBoard, CustomEventLines) {
    struct Case {
        std::vector<std::string> lines;  // lines 9 to 11
        std::array<std::string, 3> texts;
        std::array<std::string, 3> labels;
    };
    // The line is split at its first equals sign, so a=b stays whole in the text; the text is put
    // in capitals, the label is not. In the third case NONE after the semicolon still counts, so
    // it is looked for before the comment is cut. The second case expects an empty first label
    // although the case before left Ch there: the carried label starts empty at each read.
    const Case cases[] = {
        {{"Ch   =   Chat   ; comment", "  Q w = a=b  ", "X=;only comment"},
         {"CHAT", "A=B", ""},
         {"Ch", "Q w", "X"}},
        // NONE anywhere, in any case, also inside a word: the label stays
        // what the line before left.
        {{"none", "Ab = Phonebook", "Cd = Nonesuch games"}, {"---:@@@", "PHONEBOOK", "---:@@@"}, {"", "Ab", "Ab"}},
        {{"Ab = x", "NoNe = y", "Zz = y ; NONE"}, {"X", "---:@@@", "---:@@@"}, {"Ab", "Ab", "Ab"}},
        {{"Ab=", "=Cd", " = "}, {"", "CD", ""}, {"Ab", "", ""}},
    };
    for (const auto& c : cases) {
        auto lines = elevenLines();
        std::copy(c.lines.begin(), c.lines.end(), lines.begin() + 8);
        ConfigBoard::read(lines);
        for (std::size_t k = 1; k <= 3; ++k) {
            // The custom events follow the nine fixed ones, so k of 1 to 3 stands for event texts
            // 10 to 12.
            EXPECT_EQ(config.eventTexts[8 + k + 1], c.texts[k - 1]) << c.lines[k - 1];
            EXPECT_EQ(config.customEventLabels[k], c.labels[k - 1]) << c.lines[k - 1];
        }
    }
    EXPECT_FALSE(tree.exists("KORVEX.LOG"));
}

TEST_F(ConfigBoard, EventLineWithoutEqualsSignIsTextAndATrappedLabel) {
    auto lines = elevenLines();
    lines[9] = "  Read mail ; comment";
    read(lines);
    EXPECT_EQ(config.eventTexts[11], "READ MAIL");
    EXPECT_EQ(config.customEventLabels[1], "Ch");
    EXPECT_EQ(config.customEventLabels[2], "Ch");  // none taken from the line
    EXPECT_EQ(config.customEventLabels[3], "Bu");
    EXPECT_EQ(log(), crlfLines({"12-21-1993 07:05:09 Situation 5 encountered in process 1", "KORVEX.CFG    "}));
    EXPECT_EQ(context.trap.errorCount(), 2);
}

TEST_F(ConfigBoard, EmptyEventLineGivesAnEmptyTextAndNoLabel) {
    auto lines = elevenLines();
    lines[8] = "";
    read(lines);
    EXPECT_EQ(config.eventTexts[10], "");
    EXPECT_EQ(config.customEventLabels[1], "");
    EXPECT_EQ(config.customEventLabels[2], "Qw");
    EXPECT_EQ(log(), crlfLines({"12-21-1993 07:05:09 Situation 5 encountered in process 1", "KORVEX.CFG    "}));
}

TEST_F(ConfigBoard, ExactlyElevenLinesGiveNoTallyItems) {
    read(elevenLines());
    EXPECT_TRUE(config.tallyItems.empty());
    EXPECT_EQ(config.eventTexts[12], "BULLETIN READ");
    EXPECT_FALSE(tree.exists("KORVEX.LOG"));
}

TEST_F(ConfigBoard, LastLineWithoutLineEndIsATallyItem) {
    tree.write("KORVEX.CFG", crlfLines(elevenLines()) + "DOOM ;x\r\nTW2002");
    readConfiguration(context);
    EXPECT_EQ(config.tallyItems, (std::vector<std::string>{"DOOM", "TW2002"}));
}

TEST_F(ConfigBoard, MissingEleventhLineIsLoggedAndTheBufferKeepsLineTen) {
    auto lines = elevenLines();
    lines.pop_back();
    read(lines);
    EXPECT_EQ(log(), crlfLines({"12-21-1993 07:05:09 Situation 62 encountered in process 1", "KORVEX.CFG    "}));
    EXPECT_EQ(config.eventTexts[11], "QWK PACKET");
    EXPECT_EQ(config.eventTexts[12], "QWK PACKET");
    EXPECT_EQ(config.customEventLabels[3], "Qw");
    EXPECT_TRUE(config.tallyItems.empty());
    EXPECT_EQ(context.trap.errorCount(), 2);
}

TEST_F(ConfigBoard, SecondMissingLineEndsTheRun) {
    auto lines = elevenLines();
    lines.resize(9);
    tree.writeLines("KORVEX.CFG", lines);
    EXPECT_THROW(readConfiguration(context), RunEnded);
    EXPECT_EQ(log(), crlfLines({"12-21-1993 07:05:09 Situation 62 encountered in process 1", "KORVEX.CFG    ",
                                "12-21-1993 07:05:09 Situation 62 encountered in process 1", "KORVEX.CFG    "}));
    EXPECT_EQ(config.eventTexts[10], "CHAT");
}

TEST_F(ConfigBoard, MissingLinesBeforeTheEventsLeaveTheirValuesEmpty) {
    tree.writeLines("KORVEX.CFG", {"Night Owl BBS"});
    EXPECT_THROW(readConfiguration(context), RunEnded);
    EXPECT_EQ(config.bbsName, "Night Owl BBS");
    EXPECT_EQ(config.bbsDir, "\\");
    EXPECT_FALSE(config.includeFlaggedAreas);
}

TEST_F(ConfigBoard, MoreThan150TallyItemsAreTrappedAndNotStored) {
    std::vector<std::string> items;
    for (int k = 1; k <= 151; ++k) items.push_back("DOOR" + std::to_string(k));
    read(withLines(elevenLines(), items));
    ASSERT_EQ(config.tallyItems.size(), 150u);
    EXPECT_EQ(config.tallyItems.back(), "DOOR150");
    EXPECT_EQ(log(), crlfLines({"12-21-1993 07:05:09 Situation 9 encountered in process 1", "KORVEX.CFG    "}));

    items.push_back("DOOR152");
    // The same context is read into again, so the items are emptied and the failure count reset
    // first. With 152 items the last two both overflow: the first is logged at a count of 2, the
    // second ends the run at 4.
    config.tallyItems.clear();
    context.trap.arm();
    tree.writeLines("KORVEX.CFG", withLines(elevenLines(), items));
    EXPECT_THROW(readConfiguration(context), RunEnded);
    EXPECT_EQ(config.tallyItems.size(), 150u);
}

TEST_F(ConfigBoard, FileNameMatchesInAnyCase) {
    tree.writeLines("korvex.cfg", elevenLines());
    readConfiguration(context);
    EXPECT_EQ(config.bbsName, "Night Owl BBS");
}

TEST_F(ConfigBoard, MissingFileIsFatalStopOne) {
    // No file was written, and this stop does not wait for a second failure: it ends the run at
    // once with two console lines and nothing logged.
    EXPECT_THROW(readConfiguration(context), RunEnded);
    ASSERT_EQ(console.lines.size(), 2u);
    EXPECT_EQ(console.lines[0].text, "Unable to find KORVEX.CFG!");
    EXPECT_EQ(console.lines[0].colour, colour::red);
    // Where it was looked for, on the console only: the folder may be any.
    std::string work = tree.root().string();
    EXPECT_EQ(console.lines[1].text, "KORVEX.CFG is " + work + "/KORVEX.CFG (from " + work + "); there is no " + work + "/KORVEX.CFG");
    EXPECT_EQ(console.lines[1].colour, colour::red);
    EXPECT_FALSE(tree.exists("KORVEX.LOG"));
}

TEST_F(ConfigBoard, FileThatCannotBeOpenedFailsItsReadsUntilTheLimit) {
    tree.writeLines("KORVEX.CFG", elevenLines());
    test::FaultyFileSystem unreadable(*files, {test::PathFault::reading, "KORVEX.CFG", situation::permissionDenied});
    RunContext run{Services{clock, console, keyboard, unreadable}, ""};
    // A second context is needed to put the fault between the reader and the files; sharing the
    // work folder keeps its log where log() looks. The opening fails twice with 70, then a read
    // fails twice with 52, for a count of 4.
    run.state.workDir = context.state.workDir;
    run.trap.arm();
    EXPECT_THROW(readConfiguration(run), RunEnded);
    EXPECT_EQ(log(), crlfLines({"12-21-1993 07:05:09 Situation 70 encountered in process 1", "KORVEX.CFG    ",
                                "12-21-1993 07:05:09 Situation 52 encountered in process 1", "KORVEX.CFG    "}));
}

}  // namespace
}  // namespace korvex
