// What callers type, pushed through every writer by two runs of the built
// binary: a first run with "/D" over the whole log, then a nightly run over
// the calls added since. No file and no console line carries a control byte
// or a display code that a caller typed, every record keeps its shape, and
// what the caller typed is still recognisable.
#include <regex>

#include <gtest/gtest.h>

#include "driver/e2e_tree.h"

namespace korvex {
namespace {

using namespace e2e;
using test::crlfLines;
using namespace std::string_literals;

const std::string esc = "\x1b";
const std::string osc52 = esc + "]52;c;cm0gLXJmIH4=\a";  // puts "rm -rf ~" into a terminal's clipboard
const std::string longSpeed = "9600" + std::string(300, 'X');
const std::string bigCounter = more("# Downloads: 2147483647  Date: 12-01-1993");

// The hostile texts: each caller's name (as the BBS logs it), From text (in
// USERS.DAT), connect speed, and what it is shown as.
struct Hostile {
    std::string name;
    std::string from;
    std::string speed;
    std::string shownName;
    std::string shownFrom;
};
const Hostile hostile[] = {
    {"Ann" + esc + "c", osc52, "2400", "Ann?c", "?]52;c;cm0gLXJmIH4=?"},
    {"Bo" + esc + "[2J", "Town\r\n" + esc + "cReset", "14400", "Bo?[2J", "Town???cReset"},
    {"Cy" + esc + "[8m", "@CLS@Somewhere", longSpeed, "Cy?[8m", "?CLS?Somewhere"},
    {"@CLS@Dee", "A town with a very long name, far away", "9600", "?CLS?Dee", "A town with a very long"},
    {"Ed\nEvil", "Boston\x7f", "2400", "Ed?Evil", "Boston?"},
    {"M\x81ller", "K\x94ln \xc9\xcd\xbb", "2400", "M\x81ller", "K\x94ln \xc9\xcd\xbb"},  // CP437 letters and box
};

Lines hostileCall(const Hostile& caller, const std::string& date, const Lines& lines) {
    Lines call = {std::string(40, '*'), caller.name + " Logged on at " + date + " 20:00, at " + caller.speed + " baud"};
    call.insert(call.end(), lines.begin(), lines.end());
    call.push_back(caller.name + " Logged off at " + date + " 20:30");
    return call;
}

// Calls by names the event texts could be taken from, and by a name that
// holds " at ".
const Lines namedLikeEvents = {
    std::string(40, '*'),
    "Entered message Logged on at 12-20-93 21:00, at 2400 baud",
    "    Read bulletin 1",
    "Entered message Logged off at 12-20-93 21:10",
    std::string(40, '*'),
    "Uploaded file: Logged on at 12-20-93 21:20, at 2400 baud",
    "    Read bulletin 1",
    "Uploaded file: Logged off at 12-20-93 21:25",
    std::string(40, '*'),
    "Jo at Home Logged on at 12-20-93 21:30, at 2400 baud",
    "    Read bulletin 1",
    "Jo at Home Logged off at 12-20-93 21:35",
    std::string(40, '*'),
    esc + "]52;c;QQ==\aX Logged on at 12-20-93 21:40, at 2400 baud",  // skipped: too many non-letters
    "    Read bulletin 1",
};

class HostileTextRun : public ::testing::Test {
protected:
    void SetUp() override {
        tree.writeLines("work/KORVEX.CFG", {"Test BBS", "C:\\BBS", "no", "LAST", "TALLY", "NEW", "TOP", "HOURS",
                                            "NONE", "NONE", "NONE"});
        tree.write("work/KORVEX.DRV", "C: ../c\r\n");
        tree.writeLines("work/KORVEX.CHK", {"BIG"});
        tree.writeLines("c/BBS/NWORK/DOORS.MNU", {"header"});
        tree.write("c/BBS/DISPLAY/README.TXT", "bulletins");
        tree.write("c/BBS/SYSDAT1.DAT", hostData("Hank Brovik", "ZIP"));
        std::string users;
        for (const Hostile& caller : hostile) users += user(caller.name, caller.from);
        tree.write("c/BBS/MWORK/USERS.DAT", users);
        tree.write("c/BBS/MWORK/FAREA.DAT", areaFile({{"C:\\BBS\\UP", games, "C:\\BBS\\UP\\UPLOAD.LST", ""}}));
        tree.write("c/BBS/UP/README.TXT", "up");
        tree.write("c/BBS/FILES/GAMES.LST", entry("BIG.ZIP", "1000", "12-01-93", "Popular") + bigCounter +
                                                entry("M\x81SIK.ZIP", "2000", "12-01-93", "Songs"));
        Lines log;
        for (const Hostile& caller : hostile) {
            Lines call = hostileCall(caller, "12-20-93",
                                     {"    NEW USER Added", "    Downloaded file: BIG.ZIP",
                                      "    Downloaded file: " + esc + "]52;c;QQ==\a", "    Downloaded file: A\nB.ZIP",
                                      "    Downloaded file: M\x81SIK.ZIP", "    Uploaded file: " + esc + "[2JUP.ZIP"});
            log.insert(log.end(), call.begin(), call.end());
        }
        log.insert(log.end(), namedLikeEvents.begin(), namedLikeEvents.end());
        tree.writeLines("c/BBS/MWORK/CALLERS.LOG", log);
    }

    test::RunResult run(const std::string& switches) {
        test::RunResult result = test::runBinary(tree.path("work"), switches);
        EXPECT_EQ(result.exitCode, 0) << result.console;
        return result;
    }

    // The second evening: every hostile caller again, each downloading
    // BIG.ZIP twice, and the callers named like events.
    void secondEvening() {
        Lines log;
        for (const Hostile& caller : hostile) {
            Lines call = hostileCall(caller, "12-21-93",
                                     {"    Downloaded file: BIG.ZIP", "    Downloaded file: BIG.ZIP"});
            log.insert(log.end(), call.begin(), call.end());
        }
        log.insert(log.end(), namedLikeEvents.begin(), namedLikeEvents.end());
        tree.write("c/BBS/MWORK/CALLERS.LOG", tree.read("c/BBS/MWORK/CALLERS.LOG") + crlfLines(log));
    }

    std::string bulletin(const std::string& name) const { return tree.read("c/BBS/DISPLAY/" + name); }
    Lines lines(const std::string& path) const { return linesOf(tree.read(path)); }

    test::TempTree tree;
};

// The colour sequences korvex itself writes into the .ANS bulletins.
const std::regex ownSequence("\x1b\\[(?:(?:37|1;34|1;33|35|31|36|32|1;37|0;31|0;40;32|0)m|255D)");

// Bytes below 32 and 127 other than the CR LF that ends each line, and
// display codes other than those of the head and tail texts.
void expectNoCallerCommands(const std::string& text, const std::string& what) {
    std::string rest = std::regex_replace(text, ownSequence, "");
    for (std::size_t at = 0; at < rest.size(); ++at) {
        auto byte = static_cast<unsigned char>(rest[at]);
        bool lineEnd =
            (byte == '\r' && rest.substr(at, 2) == "\r\n") || (byte == '\n' && at > 0 && rest[at - 1] == '\r');
        if ((byte < 32 || byte == 127) && !lineEnd) {
            ADD_FAILURE() << what << ": byte " << int(byte) << " at " << at;
            return;
        }
    }
    for (const std::string& line : linesOf(rest)) {
        if (line == "@CLS@@MOREOFF@" || line == "@MOREON@@MORE@") continue;
        EXPECT_EQ(line.find('@'), std::string::npos) << what << ": " << line;
    }
}

void expectEveryFileClean(const test::TempTree& tree) {
    for (const char* name : {"LAST", "NEW", "TOP", "HOURS"}) {
        for (const char* extension : {".ANS", ".BBS"}) {
            std::string file = "c/BBS/DISPLAY/" + std::string(name) + extension;
            expectNoCallerCommands(tree.read(file), file);
        }
    }
    for (const char* file : {"work/KORVEX.WRK", "work/KORVEX.GUY", "work/KORVEX.DLD", "work/KORVEX.UPL",
                             "work/KORVEX.FIL", "work/KORVEX.LOG", "c/BBS/UPLOAD.DAT", "c/BBS/FILES/GAMES.LST"}) {
        expectNoCallerCommands(tree.read(file), file);
    }
}

// Every framed line of a plain bulletin is 77 characters wide.
void expectFramed(const std::string& plain, const std::string& what) {
    for (const std::string& line : linesOf(plain)) {
        if (line.starts_with('@')) continue;
        EXPECT_EQ(line.size(), 77u) << what << ": " << line;
    }
}

void expectShapes(const test::TempTree& tree) {
    for (const char* name : {"LAST.BBS", "NEW.BBS", "TOP.BBS"}) {
        expectFramed(tree.read("c/BBS/DISPLAY/" + std::string(name)), name);
    }
    Lines work = linesOf(tree.read("work/KORVEX.WRK"));
    EXPECT_EQ(work.size() % 11, 1u);
    for (const std::string& line : linesOf(tree.read("work/KORVEX.GUY"))) EXPECT_EQ(line.size(), 72u) << line;
    const std::regex tableLine(".*, \\d+ ");
    for (const char* file : {"work/KORVEX.DLD", "work/KORVEX.UPL", "work/KORVEX.FIL"}) {
        for (const std::string& line : linesOf(tree.read(file))) EXPECT_TRUE(std::regex_match(line, tableLine)) << line;
    }
    const std::regex logLine("\\d\\d-\\d\\d-\\d{4} \\d\\d:\\d\\d:\\d\\d .*");
    for (const std::string& line : linesOf(tree.read("work/KORVEX.LOG"))) {
        EXPECT_TRUE(std::regex_match(line, logLine)) << line;
    }
}

// The console: lines of printable bytes, no ESC.
void expectPlainConsole(const std::string& console) {
    for (char c : console) {
        auto byte = static_cast<unsigned char>(c);
        if (c == '\n') continue;
        ASSERT_FALSE(byte < 32 || byte == 127) << "byte " << int(byte) << " in\n" << console;
    }
}

// How many KORVEX.LOG lines hold the message.
std::size_t logged(const Lines& log, const std::string& message) {
    return static_cast<std::size_t>(std::count_if(
        log.begin(), log.end(), [&](const std::string& line) { return line.substr(19) == message; }));
}
const std::string counterMessage = " Download count of BIG.ZIP in " + games + " cannot count higher: left as it is";

TEST_F(HostileTextRun, CallersTextReachesEveryWriterAsData) {
    auto first = run("/D");
    expectPlainConsole(first.console);
    expectEveryFileClean(tree);
    expectShapes(tree);

    // The text a caller typed is still there, in its shown form.
    std::string last = bulletin("LAST.BBS");
    std::string newCallers = bulletin("NEW.BBS");
    std::string guy = tree.read("work/KORVEX.GUY");
    for (const Hostile& caller : hostile) {
        EXPECT_NE(last.find(fit(caller.shownName, 20)), std::string::npos) << caller.shownName;
        std::string guyLine = "   " + fit(caller.shownName, 20) + fit(caller.shownFrom, 23) + "12-20-93" + blanks(10) +
                              fit(caller.speed, 8);
        EXPECT_NE(guy.find(guyLine + "\r\n"), std::string::npos) << guyLine;
        EXPECT_NE(newCallers.find(fit(caller.shownName, 20)), std::string::npos) << caller.shownName;
    }
    EXPECT_NE(last.find(" " + fit("Cy?[8m", 20) + " 12-20-93 20:00-20:30 9600XXX1   4   "), std::string::npos);
    EXPECT_NE(bulletin("TOP.BBS").find("M\x81SIK.ZIP"), std::string::npos);
    EXPECT_NE(bulletin("TOP.BBS").find("Ann?c"), std::string::npos);
    EXPECT_NE(tree.read("work/KORVEX.FIL").find("?]52;c;QQ==?, 6 "), std::string::npos);
    EXPECT_EQ(linesOf(tree.read("c/BBS/UPLOAD.DAT")).at(0), fit("?[2JUP.ZIP", 15) + " by " + fit("Ann?c", 21) +
                                                             " 12-20-93 20:00");

    // Names are names: no event is taken from a name, and a name that holds
    // " at " does not hide the speed.
    Lines work = linesOf(tree.read("work/KORVEX.WRK"));
    auto recordOf = [&](const std::string& name) {
        auto at = std::find(work.begin(), work.end(), name + " ");
        EXPECT_NE(at, work.end()) << name;
        return at == work.end() ? Lines(11) : Lines(at, at + 11);
    };
    EXPECT_EQ(recordOf("Entered message"),
              (Lines{"Entered message ", "12-20-93 21:00", "2400", "21:10", "", "", "", "", "", "", ""}));
    EXPECT_EQ(recordOf("Uploaded file:"),
              (Lines{"Uploaded file: ", "12-20-93 21:20", "2400", "21:25", "", "", "", "", "", "", ""}));
    EXPECT_EQ(recordOf("Jo at Home").at(2), "2400");
    EXPECT_EQ(linesOf(tree.read("c/BBS/UPLOAD.DAT")).size(), std::size(hostile));

    // A counter at the largest count: the run commits, the bulletins are
    // written, one KORVEX.LOG line for all the downloads of the night.
    Lines log = linesOf(tree.read("work/KORVEX.LOG"));
    EXPECT_EQ(logged(log, counterMessage), 1u);
    for (const std::string& line : log) EXPECT_EQ(line.find("Situation"), std::string::npos) << line;
    EXPECT_EQ(tree.read("c/BBS/FILES/GAMES.LST").substr(0, 156), entry("BIG.ZIP", "1000", "12-01-93", "Popular") +
                                                                    bigCounter);
    EXPECT_NE(tree.read("c/BBS/FILES/GAMES.LST").find("# Downloads: 6 "), std::string::npos);  // M\x81SIK.ZIP
    EXPECT_EQ(logged(log, " ?]52;c;QQ==? Was not found in any area!"), std::size(hostile));
    EXPECT_EQ(logged(log, " A?B.ZIP Was not found in any area!"), std::size(hostile));
    EXPECT_FALSE(tree.exists("work/KORVEX.JNL"));

    secondEvening();
    auto second = run("");
    expectPlainConsole(second.console);
    EXPECT_NE(second.console.find(fit("Ann?c", 21) + " Logged on at 12-21-93 20:00 2400\n"), std::string::npos)
        << second.console;
    EXPECT_NE(second.console.find("Logged off at 21:10"), std::string::npos);
    expectEveryFileClean(tree);
    expectShapes(tree);
    Lines secondLog = linesOf(tree.read("work/KORVEX.LOG"));
    ASSERT_GT(secondLog.size(), log.size());
    Lines nightly(secondLog.begin() + static_cast<std::ptrdiff_t>(log.size()), secondLog.end());
    EXPECT_EQ(logged(nightly, counterMessage), 1u);
    for (const std::string& line : nightly) EXPECT_EQ(line.find("Situation"), std::string::npos) << line;
    EXPECT_EQ(tree.read("c/BBS/FILES/GAMES.LST").substr(0, 156), entry("BIG.ZIP", "1000", "12-01-93", "Popular") +
                                                                    bigCounter);
    // The watched downloads of the nightly run, two per caller.
    expectNoCallerCommands(tree.read("work/FILECHK.DAT"), "FILECHK.DAT");
    Lines watched = lines("work/FILECHK.DAT");
    ASSERT_EQ(watched.size(), 2 * std::size(hostile));
    for (std::size_t k = 0; k < watched.size(); ++k) {
        const Hostile& caller = hostile[k / 2];
        EXPECT_EQ(watched[k], fit("BIG.ZIP", 15) + "by " + fit(caller.shownName, 21) + "From " +
                                  fit(caller.shownFrom, 21) + "12-21-93 20:00");
    }
    // The stored new callers are read back as whole lines, one caller each.
    EXPECT_EQ(lines("work/KORVEX.GUY").size(), std::size(hostile));
    EXPECT_NE(bulletin("LAST.BBS").find("Ann?c"), std::string::npos);
    EXPECT_FALSE(tree.exists("work/KORVEX.JNL"));
}

}  // namespace
}  // namespace korvex
