#include <gtest/gtest.h>

#include "callerlog/caller_log.h"
#include "callerlog/scan_board.h"
#include "platform/bytes.h"

namespace korvex::test {
namespace {

using namespace std::string_literals;

const std::string separator(40, '*');

// A name as the console shows it: cut or padded to 21 characters.
std::string shown(std::string name) {
    name.resize(21, ' ');
    return name;
}

// One evening: a full call, a new user whose carrier drops, a call of one
// line (dropped), and a call still open at the end of the log.
const std::vector<std::string> evening = {
    "Mary Quill Logged on at 12-21-93 19:02, at 14400 baud",
    "    Selected File Menu",
    "    Downloaded file: DOOM19S.ZIP   Protocol: Zmodem",
    "    Downloaded file: TELIX351.ZIP  Protocol: Zmodem",
    "    Uploaded file: NEWSTUFF.ZIP",
    "    Selected Message Menu",
    "    Opened door: Tradewars",
    "    Chat requested by caller",
    "Mary Quill Logged off at 12-21-93 19:31",
    separator,
    "Tom Ashgrove Logged on at 12-21-93 20:15, at 2400 baud",
    "    NEW USER Added",
    "    Entered message to All",
    "    Entered message to Hank Brovik",
    "    Read bulletin 3",
    "    Loss of Carrier Detected!",
    separator,
    "Lena Voss Logged on at 12-22-93 07:45, at 9600 baud",
    "    Selected Message Menu",
    separator,
    "Ray Dunmore Logged on at 12-22-93 08:10, at 0 baud",
    "    Opened door: Tradewars",
    "    Downloaded file: WOLF3D.ZIP",
};

void eveningTree(ScanBoard& bbs) {
    bbs.config({"Ch = Chat", "Bu = Bulletin  ; read a bulletin", "None"}, {"Tradewars", "tradewars", "Quill"});
    bbs.doors({"Legend of the Red Dragon"});
}

const CallerRecord mary = record({"Mary Quill ", "12-21-93 19:02", "14400", "19:31", "", "2", "1",
                                  std::string(1, checkMark), std::string(1, checkMark), "", ""});
const CallerRecord tom = record({"Tom Ashgrove ", "12-21-93 20:15", "2400", ".....", std::string(1, checkMark), "",
                                 "", "2", "", std::string(1, checkMark), ""});
const CallerRecord ray = record({"Ray Dunmore ", "12-22-93 08:10", "0", "", "", "1", "", "", "", "", ""});

TEST(Scan, FreshStartRebuildsEveryCallAndCountsIt) {
    ScanBoard bbs;
    eveningTree(bbs);
    std::vector<std::string> log = {separator};
    log.insert(log.end(), evening.begin(), evening.end());
    bbs.log(log);
    ScanRun run(bbs, "");
    ASSERT_TRUE(run.runThroughScan());

    const CallerTable& callers = run.context.callers;
    EXPECT_EQ(callers.rowPointer, 3);
    EXPECT_FALSE(callers.wrapped);
    EXPECT_EQ(callers.rows[1], mary);
    EXPECT_EQ(callers.rows[2], tom);
    EXPECT_EQ(callers.rows[3], ray);  // in the row of the dropped call
    EXPECT_TRUE(callers.callOpen);
    EXPECT_EQ(callers.callLineCount, 2);

    const Statistics& stats = run.context.stats;
    std::array<std::int32_t, 24> hours{};
    hours[7] = hours[8] = hours[19] = hours[20] = 1;
    EXPECT_EQ(stats.hourly, hours);
    EXPECT_EQ(stats.hourlyTotal, 4);
    // Tradewars twice, tradewars never (case counts), Quill on the logon line
    // only (the logoff line closes the call), the door never.
    EXPECT_EQ(stats.tallyCounts, (std::vector<std::int32_t>{2, 0, 1, 0}));
    EXPECT_TRUE(stats.tallyChanged);
    EXPECT_EQ(stats.tallyDate, "12-21");
    EXPECT_FALSE(run.context.state.droppedCarrierSeen);  // reported in incremental runs only
    EXPECT_EQ(run.hooks.downloads, (std::vector<std::string>{evening[2], evening[3], evening[22]}));
    EXPECT_EQ(run.hooks.uploads, (std::vector<std::string>{evening[4]}));
    EXPECT_EQ(stats.newCallers.count, 1);
    EXPECT_EQ(stats.newCallers.lines[1],
              "   Tom Ashgrove        " + std::string(23, ' ') + "12-21-93" + std::string(10, ' ') + "2400    ");
    EXPECT_EQ(run.transcript(), "No USERS.DAT file found!\a\n" + bbs.usersFileMissing() + "\nNew User: Tom Ashgrove" +
                                    std::string(7 + 23, ' ') + "\n");
}

TEST(Scan, IncrementalRunShowsLogonsLogoffsAndTheDroppedCarrier) {
    ScanBoard bbs;
    eveningTree(bbs);
    std::vector<std::string> log = {separator};
    log.insert(log.end(), evening.begin(), evening.end());
    bbs.log(log);
    bbs.workLines("KORVEX.WRK", {" 42 "});  // the first line, 40 stars and CR LF, was read before
    ScanRun run(bbs, "");
    ASSERT_TRUE(run.runThroughScan());

    EXPECT_EQ(run.transcript(),
              shown("Mary Quill") + " Logged on at 12-21-93 19:02 14400\n"
              "Logged off at 19:31\n" +
              shown("Tom Ashgrove") + " Logged on at 12-21-93 20:15 2400\n"
              "No USERS.DAT file found!\a\n" + bbs.usersFileMissing() + "\n"
              "New User: Tom Ashgrove" + std::string(7 + 23, ' ') + "\n"
              "Dropped carrier found!\n"
              "Logged off at .....\n" +
              shown("Lena Voss") + " Logged on at 12-22-93 07:45 9600\n" +
              shown("Ray Dunmore") + " Logged on at 12-22-93 08:10 0\n");
    EXPECT_TRUE(run.context.state.droppedCarrierSeen);
    EXPECT_EQ(run.context.callers.rows[1], mary);
    EXPECT_EQ(run.context.callers.rows[2], tom);
    EXPECT_EQ(run.context.callers.rows[3], ray);
    EXPECT_EQ(run.context.stats.hourlyTotal, 4);
}

// The second run starts with the first byte the first one did not read: the
// calls, hours and tally counts of the old lines are not counted again.
TEST(Scan, SecondRunOverAGrowingLogCountsOnlyTheNewLines) {
    ScanBoard bbs;
    eveningTree(bbs);
    std::vector<std::string> first(evening.begin(), evening.begin() + 10);
    bbs.log(first);
    ScanRun firstRun(bbs, "");
    ASSERT_TRUE(firstRun.runThroughScan());
    EXPECT_EQ(firstRun.context.callers.rowPointer, 1);
    EXPECT_EQ(firstRun.context.stats.tallyCounts, (std::vector<std::int32_t>{1, 0, 1, 0}));

    // What the first run leaves: its log length, its caller, its hours and tally.
    auto firstLength = static_cast<std::int64_t>(bbs.logContent().size());
    std::vector<std::string> workFile = {" " + std::to_string(firstLength) + " "};
    for (const auto& field : mary) workFile.push_back(field);
    bbs.workLines("KORVEX.WRK", workFile);
    std::vector<std::string> hourly = {" 1 "};
    for (int h = 0; h < 24; ++h) hourly.push_back(h == 19 ? " 1 " : " 0 ");
    bbs.workLines("KORVEX.TIM", hourly);
    bbs.workLines("KORVEX.DOR", {"12-21", " 4 ", " 1 ", " 0 ", " 1 ", " 0 "});
    bbs.appendLog(std::vector<std::string>(evening.begin() + 10, evening.end()));

    ScanRun second(bbs, "");
    ASSERT_TRUE(second.runThroughScan());
    const CallerTable& callers = second.context.callers;
    CallerRecord storedMary = mary;
    storedMary[field::name] = "Mary Quill";  // blanks around a stored text are not kept
    EXPECT_EQ(callers.rowPointer, 3);
    EXPECT_EQ(callers.rows[1], storedMary);
    EXPECT_EQ(callers.rows[2], tom);
    EXPECT_EQ(callers.rows[3], ray);
    EXPECT_EQ(second.context.stats.hourlyTotal, 4);
    EXPECT_EQ(second.context.stats.hourly[19], 1);
    EXPECT_EQ(second.context.stats.hourly[20], 1);
    EXPECT_EQ(second.context.stats.tallyCounts, (std::vector<std::int32_t>{2, 0, 1, 0}));
    EXPECT_EQ(second.context.stats.tallyDate, "12-21");
    EXPECT_EQ(second.hooks.downloads, (std::vector<std::string>{evening[22]}));
    EXPECT_EQ(second.transcript().find("Mary Quill"), std::string::npos);
}

// A tally count that reaches its limit stops there: the count past it goes
// to the error trap, once, and the other items count on.
TEST(Scan, ATallyCountAtItsLimitStopsThereAndTheOthersCountOn) {
    ScanBoard bbs;
    bbs.config({"NONE", "NONE", "NONE"}, {"Tradewars", "Quill"});
    bbs.doors({});
    bbs.log({separator});
    bbs.workLines("KORVEX.WRK", {" " + std::to_string(bbs.logContent().size()) + " "});
    bbs.workLines("KORVEX.DOR", {"12-21", " 2 ", " 2147483645 ", " 5 "});
    bbs.appendLog({"Mary Quill Logged on at 12-21-93 19:02, at 14400 baud", "    Opened door: Tradewars",
                   "    Opened door: Tradewars", "    Quill and Tradewars", "    Quill"});
    ScanRun run(bbs, "");
    ASSERT_TRUE(run.runThroughScan());
    EXPECT_EQ(run.context.stats.tallyCounts, (std::vector<std::int32_t>{2147483647, 8}));
    std::string log = run.activityLog();
    std::string overflow = "Situation 6 encountered in process 7";
    ASSERT_NE(log.find(overflow), std::string::npos);
    EXPECT_EQ(log.find(overflow, log.find(overflow) + 1), std::string::npos);
}

// Lines the host appends while the scan runs are left to the next run, which
// starts at the length measured when the log was opened.
TEST(Scan, StopsAtTheLengthMeasuredWhenTheLogWasOpened) {
    ScanBoard bbs;
    eveningTree(bbs);
    bbs.log(std::vector<std::string>(evening.begin(), evening.begin() + 9));
    auto measured = bbs.logContent().size();
    ScanRun run(bbs, "");
    run.onDownload = [&](const std::string&) {
        if (run.hooks.downloads.size() == 1) bbs.appendLog({"    Downloaded file: LATE.ZIP", "    Uploaded file: LATE.ZIP"});
    };
    ASSERT_TRUE(run.runThroughScan());
    EXPECT_EQ(run.hooks.downloads.size(), 2u);
    EXPECT_EQ(run.context.callers.rows[1][field::downloads], "2");
    EXPECT_EQ(run.context.state.callerLogLength, static_cast<std::int64_t>(measured));
}

struct CallCase {
    const char* name;
    std::vector<std::string> lines;
    int rowPointer;
    bool callOpen;
    std::string logoffOfRow1;
    std::string downloadsOfRow1;
};

// The call states: drops, logoffs, stars rows, rejected logons.
TEST(Scan, CallStates) {
    const std::string fourteen(14, '*');
    const std::string sixteen(16, '*');
    const std::vector<CallCase> cases = {
        // A dropped call in row 1 leaves the pointer at row 40; the row keeps its fields.
        {"logon, one line, separator: dropped", {"Ann Lee Logged on at 01-02-94 10:00, at 2400 baud", "    Selected File Menu", sixteen}, 40, false, "", std::string(1, checkMark)},
        {"logon then logoff stays", {"Ann Lee Logged on at 01-02-94 10:00, at 2400 baud", "Ann Lee Logged off at 01-02-94 10:01"}, 1, false, "10:01", ""},
        {"two lines then a logon: .....",
         {"Ann Lee Logged on at 01-02-94 10:00, at 2400 baud", "    Selected File Menu", "    Selected File Menu",
          "Bo Ek Logged on at 01-02-94 11:00, at 2400 baud"},
         2, true, ".....", std::string(1, checkMark)},
        {"14 stars are not a call line",
         {"Ann Lee Logged on at 01-02-94 10:00, at 2400 baud", "    Downloaded file: A.ZIP", fourteen, sixteen}, 40, false, "", "1"},
        {"16 stars close the call", {"Ann Lee Logged on at 01-02-94 10:00, at 2400 baud", sixteen, "    Downloaded file: A.ZIP"}, 40, false, "", ""},
        {"refused logon closes the open call, the lines after it are ignored",
         {"Ann Lee Logged on at 01-02-94 10:00, at 2400 baud", "    Selected File Menu", "    Selected File Menu",
          "J. R. Smith Logged on at 01-02-94 11:00, at 2400 baud", "    Downloaded file: A.ZIP", "    Downloaded file: B.ZIP"},
         1, false, ".....", std::string(1, checkMark)},
        {"an empty name is refused", {"Logged on at 01-02-94 10:00, at 2400 baud", "    Downloaded file: A.ZIP"}, 0, false, "", ""},
        {"three words and the blank are a name",
         {"Anna Lee Bell Logged on at 01-02-94 10:00, at 2400 baud", "    Downloaded file: A.ZIP"}, 1, true, "", "1"},
        {"lines outside a call are ignored", {"    Downloaded file: A.ZIP", sixteen, "    Uploaded file: A.ZIP"}, 0, false, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScanBoard bbs;
        bbs.config({"NONE", "NONE", "NONE"});
        bbs.doors({});
        bbs.log(c.lines);
        ScanRun run(bbs, "");
        ASSERT_TRUE(run.runThroughScan());
        const CallerTable& callers = run.context.callers;
        EXPECT_EQ(callers.rowPointer, c.rowPointer);
        EXPECT_EQ(callers.callOpen, c.callOpen);
        EXPECT_EQ(callers.rows[1][field::logoffTime], c.logoffOfRow1);
        EXPECT_EQ(callers.rows[1][field::downloads], c.downloadsOfRow1);
    }
}

// Events 2 to 8 end the tests of a line; the carrier and the custom events
// do not.
TEST(Scan, EventOrderAndCountFields) {
    ScanBoard bbs;
    bbs.config({"Dl = Downloaded", "Ca = Bye", "Zz = Zmodem"});
    bbs.doors({});
    bbs.log({separator, "Ann Lee Logged on at 01-02-94 10:00, at 2400 baud",
             "    Downloaded file: A.ZIP  Zmodem",  // download only
             "    Downloaded file: B.ZIP",
             "    Selected File Menu",              // stays 2
             "    Carrier Detected! Bye Zmodem",    // carrier and two custom events
             separator,
             "Bo Ek Logged on at 01-02-94 11:00, at 2400 baud",
             "    Selected File Menu",
             "    Downloaded file: C.ZIP",          // check mark becomes 1
             "    Selected Message Menu  Bye",      // the menu only
             "    Entered message to All"});        // check mark becomes 1
    bbs.workLines("KORVEX.WRK", {" 42 "});
    ScanRun run(bbs, "");
    ASSERT_TRUE(run.runThroughScan());
    const auto& rows = run.context.callers.rows;
    EXPECT_EQ(rows[1][field::downloads], "2");
    EXPECT_EQ(rows[1][field::event1], "");
    EXPECT_EQ(rows[1][field::event2], check());
    EXPECT_EQ(rows[1][field::event3], check());
    EXPECT_EQ(rows[2][field::downloads], "1");
    EXPECT_EQ(rows[2][field::messages], "1");
    EXPECT_EQ(rows[2][field::event2], "");
    EXPECT_TRUE(run.context.state.droppedCarrierSeen);
}

// An empty custom event text matches every non-empty line of a call, and an
// empty tally item counts on every non-empty line read while a call is open.
TEST(Scan, EmptyTextsMatchEveryNonEmptyLine) {
    ScanBoard bbs;
    bbs.config({"Ev =", "NONE", "NONE"}, {"", "door"});
    bbs.doors({});
    bbs.log({"Ann Lee Logged on at 01-02-94 10:00, at 2400 baud", "", "    door", "    Selected File Menu",
             "Ann Lee Logged off at 01-02-94 10:30", "    after the call"});
    ScanRun run(bbs, "");
    ASSERT_TRUE(run.runThroughScan());
    // The empty item counts on the logon line and the two non-empty call lines.
    EXPECT_EQ(run.context.stats.tallyCounts, (std::vector<std::int32_t>{3, 1}));
    // "Selected File Menu" stops the tests, so the empty event text is seen on "    door".
    EXPECT_EQ(run.context.callers.rows[1][field::event1], check());
    EXPECT_EQ(run.context.callers.rows[1][field::downloads], check());
}

TEST(Scan, ConnectSpeedAndLogonHour) {
    ScanBoard bbs;
    bbs.config({"NONE", "NONE", "NONE"});
    bbs.doors({});
    bbs.log({"Annabel Lee Logged on at 01-02-94 10:00 via modem 28800 bps",  // no second " AT "
             "Annabel Lee Logged off at 01-02-94 10:05",
             "Bo Ek Logged on at 01-02-94 24:10, At 14400 baud",
             "Bo Ek Logged off at 01-02-94 24:15",
             "Cy Ro Logged on at 01-02-94 07:05, at 9600"});  // no blank after the speed
    ScanRun run(bbs, "");
    ASSERT_TRUE(run.runThroughScan());
    const auto& rows = run.context.callers.rows;
    EXPECT_EQ(rows[1][field::speed], "abel");  // from the fourth character to the next blank
    EXPECT_EQ(rows[2][field::speed], "14400");
    EXPECT_EQ(rows[3][field::speed], "");
    EXPECT_EQ(run.activityLog(), "12-21-1993 07:05:09 Situation 5 encountered in process 7\r\n"
                                 "CALLERS.LOG   \r\n");
    // Hour 24 goes to the total only.
    EXPECT_EQ(run.context.stats.hourlyTotal, 3);
    EXPECT_EQ(run.context.stats.hourly[10], 1);
    EXPECT_EQ(run.context.stats.hourly[7], 1);
}

// The logon and logoff texts and " AT " are found whatever the letter case
// of the line; " At" inside a name is passed over when no blank follows it.
TEST(Scan, LogonAndLogoffTextsInAnyLetterCase) {
    ScanBoard bbs;
    bbs.config({"NONE", "NONE", "NONE"});
    bbs.doors({});
    bbs.log({"Kat Atwood logged ON At 01-02-94 10:00, aT 19200 baud", "    Selected File Menu",
             "Kat Atwood LOGGED off AT 01-02-94 10:05"});
    ScanRun run(bbs, "");
    ASSERT_TRUE(run.runThroughScan());
    const auto& row = run.context.callers.rows[1];
    EXPECT_EQ(row[field::name], "Kat Atwood ");
    EXPECT_EQ(row[field::logonStamp], "01-02-94 10:00");
    EXPECT_EQ(row[field::speed], "19200");
    EXPECT_EQ(row[field::logoffTime], "10:05");
}

TEST(Scan, LogonHourAboveTwentyFourGoesToTheErrorTrap) {
    ScanBoard bbs;
    bbs.config({"NONE", "NONE", "NONE"});
    bbs.doors({});
    bbs.log({"Bo Ek Logged on at 01-02-94 31:10, at 14400 baud"});
    ScanRun run(bbs, "");
    ASSERT_TRUE(run.runThroughScan());
    EXPECT_EQ(run.context.stats.hourlyTotal, 1);
    EXPECT_NE(run.activityLog().find("Situation 9 encountered in process 18"), std::string::npos);
}

TEST(Scan, TheCallAfterRowFortyLandsInRowOne) {
    ScanBoard bbs;
    bbs.config({"NONE", "NONE", "NONE"});
    bbs.doors({});
    std::vector<std::string> log;
    for (int k = 1; k <= 41; ++k) {
        log.push_back("Caller No" + std::string(1, static_cast<char>('A' + k % 26)) +
                      " Logged on at 01-02-94 10:00, at 2400 baud");
        log.push_back("Caller Logged off at 01-02-94 10:0" + std::to_string(k % 10));
    }
    bbs.log(log);
    ScanRun run(bbs, "");
    ASSERT_TRUE(run.runThroughScan());
    EXPECT_TRUE(run.context.callers.wrapped);
    EXPECT_EQ(run.context.callers.rowPointer, 1);
    EXPECT_EQ(run.context.callers.filledRows(), 40);
    EXPECT_EQ(run.context.callers.rows[1][field::logoffTime], "10:01");
    EXPECT_EQ(run.context.callers.rows[1][field::name], "Caller NoP ");
}

// Without a saved position above 1 and without a fresh start the log is
// scanned but nothing is counted; downloads are handed on only with "/D".
TEST(Scan, RunThatIsNotCounting) {
    for (const char* tail : {"", "/D"}) {
        SCOPED_TRACE(tail);
        ScanBoard bbs;
        eveningTree(bbs);
        bbs.log(evening);
        bbs.workLines("KORVEX.WRK", {" 1 "});
        ScanRun run(bbs, tail);
        ASSERT_TRUE(run.runThroughScan());
        EXPECT_EQ(run.context.callers.rowPointer, 3);
        EXPECT_EQ(run.context.stats.hourlyTotal, 0);
        EXPECT_EQ(run.context.stats.tallyCounts, (std::vector<std::int32_t>{0, 0, 0, 0}));
        EXPECT_EQ(run.context.stats.newCallers.count, 0);
        EXPECT_TRUE(run.hooks.uploads.empty());
        EXPECT_EQ(run.hooks.downloads.size(), std::string(tail).empty() ? 0u : 3u);
        EXPECT_EQ(run.transcript(), "");
    }
}

// Lines end at CR (a LF right after it goes with it); a lone LF belongs to
// the line; NUL bytes are dropped; a last line without its CR, which the BBS
// may be writing still, waits uncounted for the next run.
TEST(Scan, LineEnds) {
    ScanBoard bbs;
    bbs.config({"NONE", "NONE", "NONE"}, {"AB"});
    bbs.doors({});
    bbs.logBytes("Ann Lee Logged on at 01-02-94 10:00, at 2400 baud\r\n"
                 "    A\nB\r"
                 "    A\0B Downloaded\0 file\r\n"
                 "    Down\rloaded file\r\n"
                 "    Entered mess"s);
    ScanRun run(bbs, "");
    ASSERT_TRUE(run.runThroughScan());
    EXPECT_EQ(run.context.stats.tallyCounts, (std::vector<std::int32_t>{1}));
    EXPECT_EQ(run.hooks.downloads, (std::vector<std::string>{"    AB Downloaded file"}));
    EXPECT_EQ(run.context.callers.callLineCount, 4);
    const std::int64_t unended = static_cast<std::int64_t>(bbs.logContent().size()) - 16;
    EXPECT_EQ(run.context.state.callerLogLength, unended);
    EXPECT_NE(run.activityLog().find("(from byte " + std::to_string(unended + 1) + ") has no line end yet"),
              std::string::npos)
        << run.activityLog();
}

// A line longer than 64 KiB (NUL bytes count for its length, though they
// are dropped): what it contains counts wherever it stands, what the scan
// takes from it comes from its first 65536 bytes, and the activity log says
// how many such lines there were. The lines around them are read as usual.
TEST(Scan, LineLongerThan64KiB) {
    ScanBoard bbs;
    bbs.config({"NONE", "NONE", "NONE"}, {"Far item", "Near item"});
    bbs.doors({});
    std::string longDownload = "    Downloaded file: LONG.ZIP Near item" + std::string(70000, '.') + "Far item";
    bbs.logBytes("Ann Lee Logged on at 01-02-94 10:00, at 2400 baud\r\n" + longDownload + "\r\n" +
                 "    " + std::string(65536, '\0') + "Far item\r\n" + "    Downloaded file: SHORT.ZIP\r\n");
    ScanRun run(bbs, "");
    ASSERT_TRUE(run.runThroughScan());
    EXPECT_EQ(run.context.stats.tallyCounts, (std::vector<std::int32_t>{2, 1}));
    EXPECT_EQ(run.hooks.downloads, (std::vector<std::string>{longDownload.substr(0, 65536), "    Downloaded file: SHORT.ZIP"}));
    EXPECT_EQ(run.context.callers.rows[1][field::downloads], "2");
    EXPECT_EQ(run.context.callers.callLineCount, 3);
    EXPECT_NE(run.activityLog().find(" C:\\BBS\\MWORK\\CALLERS.LOG holds 2 lines longer than 65536 bytes"),
              std::string::npos)
        << run.activityLog();
}

// A logon line of exactly the longest length kept whole is a logon like any
// other, and so are the logons after it (their names and speeds come from
// their own lines, whichever thread took the notes).
TEST(Scan, LogonLineOfTheLongestWholeLengthAndTheLogonsAfterIt) {
    ScanBoard bbs;
    bbs.config({"NONE", "NONE", "NONE"});
    bbs.doors({});
    std::string longLogon = "Ann Lee Logged on at 01-02-94 10:00, at 2400 baud ";
    longLogon += std::string(65536 - longLogon.size(), '.');
    std::vector<std::string> lines = {longLogon, "    Selected File Menu", "Ann Lee Logged off at 01-02-94 10:05",
                                      separator};
    const std::vector<std::pair<std::string, std::string>> later = {
        {"Bo Ek", "9600"}, {"Cy Ro", "14400"}, {"Dale Marsh", "28800"}, {"Earl Fox", "300"}};
    for (const auto& [name, speed] : later) {
        lines.push_back(name + " Logged on at 01-02-94 11:00, at " + speed + " baud");
        lines.push_back("    Selected File Menu");
        lines.push_back(name + " Logged off at 01-02-94 11:09");
        lines.push_back(separator);
    }
    bbs.log(lines);
    ScanRun run(bbs, "");
    ASSERT_TRUE(run.runThroughScan());
    const auto& rows = run.context.callers.rows;
    EXPECT_EQ(rows[1][field::name], "Ann Lee ");
    EXPECT_EQ(rows[1][field::speed], "2400");
    for (std::size_t k = 0; k < later.size(); ++k) {
        EXPECT_EQ(rows[k + 2][field::name], later[k].first + " ") << k;
        EXPECT_EQ(rows[k + 2][field::speed], later[k].second) << k;
        EXPECT_EQ(rows[k + 2][field::logoffTime], "11:09") << k;
    }
}

// Lines at the end of the log whose line ends are LF alone are one line to
// the scan: it leaves them out, uncounted, and the length it saves ends
// before them, so that the run after the log is converted counts them once.
// The console (in red) and the activity log say where they begin and how to
// convert them. A log with CR LF line ends, a lone LF inside a line that a
// CR ends, one with CR alone, a line still being written and nothing new to
// scan get no such word.
TEST(Scan, LinesWithLfLineEndsAtTheEndWaitUncountedForTheConversion) {
    const std::string logon = "Ann Lee Logged on at 01-02-94 10:00, at 2400 baud";
    struct Case {
        std::string log;
        std::size_t counted;  // bytes before the LF-ended lines
    };
    for (const Case& c : {Case{logon + "\n    Read bulletin 1\n    Read bulletin 2\n", 0},
                          Case{logon + "\r\n    Read bulletin 1\r\n    Read\nbulletin 2\n", logon.size() + 23}}) {
        ScanBoard bbs;
        bbs.config({"NONE", "NONE", "NONE"}, {"Read bulletin"});
        bbs.doors({});
        bbs.logBytes(c.log);
        ScanRun run(bbs, "");
        ASSERT_TRUE(run.runThroughScan());
        EXPECT_EQ(run.context.stats.tallyCounts, (std::vector<std::int32_t>{c.counted == 0 ? 0 : 1}));
        EXPECT_EQ(run.context.callers.rowPointer, c.counted == 0 ? 0 : 1);
        EXPECT_EQ(run.context.state.callerLogLength, static_cast<std::int64_t>(c.counted));
        const std::string warning = "C:\\BBS\\MWORK\\CALLERS.LOG has LF line ends from byte " +
                                    std::to_string(c.counted + 1) + " on, so its lines cannot be told apart there";
        ASSERT_FALSE(run.console.lines.empty());
        EXPECT_NE(run.console.lines.back().text.find(warning), std::string::npos) << run.transcript();
        EXPECT_NE(run.console.lines.back().text.find("unix2dos"), std::string::npos);
        EXPECT_EQ(run.console.lines.back().colour, colour::red);
        EXPECT_NE(run.activityLog().find(warning), std::string::npos) << run.activityLog();
    }

    const std::vector<std::pair<std::string, std::size_t>> plainLogs = {
        {logon + "\r\n    Read\nbulletin\r\n    Read\r\n", 0}, {logon + "\r    Read\r", 0}, {"Ann Lee Logged on"s, 17}, {""s, 0}};
    for (const auto& [log, unended] : plainLogs) {
        ScanBoard plain;
        plain.config({"NONE", "NONE", "NONE"}, {"Read bulletin"});
        plain.doors({});
        plain.logBytes(log);
        ScanRun clean(plain, "");
        ASSERT_TRUE(clean.runThroughScan());
        EXPECT_EQ(clean.transcript().find("LF line ends"), std::string::npos);
        EXPECT_EQ(clean.activityLog().find("LF line ends"), std::string::npos);
        EXPECT_EQ(clean.context.state.callerLogLength, static_cast<std::int64_t>(log.size() - unended));
    }
}

TEST(Scan, UserFileNamesWithR) {
    ScanBoard bbs;
    bbs.config({"NONE", "NONE", "NONE"});
    bbs.doors({});
    std::string users(512, '\0');
    users.replace(0, 9, "Mary Ann ");    // found at offset 0: the logon name stays
    users.replace(256, 10, "Tom Walker");
    users.replace(456, 6, "Wizard");      // found at offset 200: the record's own name
    bbs.bbs("MWORK/USERS.DAT", users);
    bbs.log({"Mary Ann Logged on at 01-02-94 10:00, at 2400 baud", "    Selected File Menu", "    Selected File Menu",
             "Wizard Logged on at 01-02-94 11:00, at 2400 baud", "    Selected File Menu", "    Selected File Menu",
             "Nobody Logged on at 01-02-94 12:00, at 2400 baud", "    Downloaded file: A.ZIP"});
    ScanRun run(bbs, "/r");
    ASSERT_TRUE(run.runThroughScan());
    EXPECT_EQ(run.context.callers.rowPointer, 2);
    EXPECT_EQ(run.context.callers.rows[1][field::name], "Mary Ann ");
    EXPECT_EQ(run.context.callers.rows[2][field::name], "Tom Walker");
    EXPECT_FALSE(run.context.callers.callOpen);  // the refused logon closed the call
    EXPECT_EQ(run.context.callers.rows[2][field::logoffTime], ".....");
}

TEST(Scan, CtrlCEndsTheRunBeforeTheNextLine) {
    ScanBoard bbs;
    eveningTree(bbs);
    bbs.log(evening);
    ScanRun run(bbs, "");
    run.keyboard.keys = [](int poll) { return poll == 1 ? 'x' : poll == 4 ? 3 : -1; };
    EXPECT_FALSE(run.runThroughScan());
    EXPECT_EQ(run.keyboard.polls, 4);
    EXPECT_EQ(run.context.callers.rows[1][field::downloads], "1");  // three lines were read
    EXPECT_EQ(openedCallerLog(run.context), nullptr);
}

// The whole run: Ctrl-C saves nothing, so the stored position stays.
TEST(Scan, CtrlCInAWholeRunLeavesTheStoredFilesAlone) {
    ScanBoard bbs;
    eveningTree(bbs);
    bbs.log(evening);
    bbs.workLines("KORVEX.WRK", {" 1 "});
    InProcessRun run;
    run.drives = bbs.drives();
    run.keyboard.keys = [](int poll) { return poll == 2 ? 3 : -1; };
    EXPECT_EQ(run.run(bbs.workFolder(), {}), 0);
    EXPECT_EQ(bbs.workContent("KORVEX.WRK"), " 1 \r\n");
    EXPECT_FALSE(bbs.workExists("KORVEX.DOR"));
    EXPECT_TRUE(std::filesystem::is_empty(bbs.tree.path("drive-c/BBS/DISPLAY")));
}

}  // namespace
}  // namespace korvex::test
