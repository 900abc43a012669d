/*
 * Checks how a log scan reloads the numbers that an earlier run saved in its work files, and how
 * names are counted in the bounded top tables. The file tests write the stored lines through the
 * board, call run() for a context that has read its configuration, adjust that context where
 * needed, and then call load() to run one loader as a step of the error trap. What was loaded,
 * which files remain and what was logged are then read back. The add-one tests work on tables in
 * memory, without the fixture, and compare the result with a plain rendering of the rule.
 */
#include <gtest/gtest.h>

#include <random>

#include "callerlog/scan_board.h"
#include "callerlog/statistics_store.h"
#include "platform/bytes.h"

namespace korvex::test {
namespace {

class Store : public ::testing::Test {
protected:
    Store() { bbs.config({"NONE", "NONE", "NONE"}, {"Tradewars", "Usurper", "Chat"}); }
    // A run context that has read KORVEX.CFG; the loaders are called one by one.
    ScanRun& run(const std::string& tail = "") {
        // The new run replaces the previous one, so a reference returned by an earlier call must
        // not be used after this. Files on the board stay, which lets a second run meet what the
        // first one left behind.
        scanRun = std::make_unique<ScanRun>(bbs, tail);
        scanRun->readConfigurationOnly();
        return *scanRun;
    }
    template <class Load>
    void load(int process, Load&& loader) {
        // The process number passed here is the one that appears in the log, as in "encountered in
        // process 3".
        scanRun->context.trap.step(process, [&] { loader(scanRun->context); });
    }
    ScanBoard bbs;
    std::unique_ptr<ScanRun> scanRun;
};

// Gives 25 lines: the total first, then hours 0 to 23, so hour h stands at index h + 1. The total
// is independent of the counts, so a test can store a total that is not their sum.
std::vector<std::string> hourlyFile(int total, int hour, int count) {
    std::vector<std::string> lines = {statNumber(total)};
    for (int h = 0; h < 24; ++h) lines.push_back(statNumber(h == hour ? count : 0));
    return lines;
}

TEST_F(Store, WorkFileGivesThePositionAndTheCallers) {
    // The position may be stored in exponent form with blanks around it: 1.2345E+04 has to load as
    // 12345.
    std::vector<std::string> work = {" 1.2345E+04 "};
    // A caller record is eleven lines, one per field, with empty lines for empty fields. The
    // blanks around the name are expected to be gone after loading.
    for (const char* f : {"  Mary Quill ", "12-21-93 19:02", "14400", "19:31", "", "2", "1", "\xFB", "\xFB", "", ""}) {
        work.push_back(f);
    }
    for (const char* f : {"Tom Ashgrove", "12-21-93 20:15", "2400", ".....", "\xFB", "", "", "2", "", "\xFB", ""}) {
        work.push_back(f);
    }
    bbs.workLines("KORVEX.WRK", work);
    bbs.workLines("KORVEX.TIM", hourlyFile(7, 19, 7));
    ScanRun& r = run();
    load(3, loadWorkFiles);
    EXPECT_EQ(r.context.state.logPosition, 12345);
    EXPECT_FALSE(r.context.state.freshStart);
    // Rows are numbered from 1, so with two records the pointer is 2 and the first caller is in
    // rows[1].
    EXPECT_EQ(r.context.callers.rowPointer, 2);
    EXPECT_EQ(r.context.callers.rows[1],
              record({"Mary Quill", "12-21-93 19:02", "14400", "19:31", "", "2", "1", check(), check(), "", ""}));
    EXPECT_EQ(r.context.callers.rows[2][field::name], "Tom Ashgrove");
    EXPECT_EQ(r.context.callers.rows[2][field::event2], check());
    EXPECT_EQ(r.context.stats.hourlyTotal, 7);
    EXPECT_EQ(r.context.stats.hourly[19], 7);
    EXPECT_EQ(r.context.trap.currentFile1, "KORVEX.TIM");
}

TEST_F(Store, WorkFileCutShortKeepsTheWholeRecords) {
    std::vector<std::string> work = {" 500 "};
    // Sixteen fields make one whole record and five fields of a second. The first record ends with
    // "field 10"; the incomplete one must not raise the row pointer to 2.
    for (int k = 0; k < 11 + 5; ++k) work.push_back("field " + std::to_string(k));
    bbs.workLines("KORVEX.WRK", work);
    ScanRun& r = run();
    load(3, loadWorkFiles);
    EXPECT_EQ(r.context.state.logPosition, 500);
    EXPECT_EQ(r.context.callers.rowPointer, 1);
    EXPECT_EQ(r.context.callers.rows[1][field::event3], "field 10");
    // The log entry gives the two file names held by the trap, the first padded to 14 columns. The
    // second is empty here, so the line ends after the padding.
    EXPECT_EQ(r.activityLog(), "12-21-1993 07:05:09 Situation 62 encountered in process 3\r\nKORVEX.WRK    \r\n");
}

TEST_F(Store, BadNumberInTheHourlyFileLeavesThatCounter) {
    // A position without any caller record is enough to avoid a fresh start, in which KORVEX.TIM
    // would not be read at all.
    bbs.workLines("KORVEX.WRK", {" 500 "});
    std::vector<std::string> hourly = hourlyFile(9, 3, 4);
    hourly[1] = " x1 ";  // hour 0
    bbs.workLines("KORVEX.TIM", hourly);
    ScanRun& r = run();
    load(3, loadWorkFiles);
    // The total is taken as stored, not added up from the hours: it is 9 although the only hour
    // with a count holds 4.
    EXPECT_EQ(r.context.stats.hourlyTotal, 9);
    EXPECT_EQ(r.context.stats.hourly[0], 0);
    // Reading goes on after the bad line, so hour 3 still gets its count.
    EXPECT_EQ(r.context.stats.hourly[3], 4);
    EXPECT_NE(r.activityLog().find("Situation 13 encountered in process 3"), std::string::npos);
}

TEST_F(Store, FreshStarts) {
    bbs.workLines("KORVEX.TIM", hourlyFile(1, 5, 1));
    // Without KORVEX.WRK: a fresh start; KORVEX.TIM is neither read nor deleted.
    ScanRun& first = run();
    load(3, loadWorkFiles);
    EXPECT_TRUE(first.context.state.freshStart);
    EXPECT_EQ(first.context.state.logPosition, 1);
    EXPECT_EQ(first.context.stats.hourlyTotal, 0);
    EXPECT_TRUE(bbs.workExists("KORVEX.TIM"));

    // "/F": both are deleted, nothing is loaded.
    bbs.workLines("KORVEX.WRK", {" 500 ", "Mary", "", "", "", "", "", "", "", "", "", ""});
    // The switch also works in lower case. KORVEX.TIM is still there from the first half of the
    // test, so both files exist before this load.
    ScanRun& forced = run("/f");
    load(3, loadWorkFiles);
    EXPECT_TRUE(forced.context.state.freshStart);
    EXPECT_EQ(forced.context.state.logPosition, 1);
    EXPECT_EQ(forced.context.callers.rowPointer, 0);
    EXPECT_FALSE(bbs.workExists("KORVEX.TIM"));
    EXPECT_FALSE(bbs.workExists("KORVEX.WRK"));
}

TEST_F(Store, TallyCounts) {
    // The stored lines are a date, the number of items and then one count per item. The expected
    // counts have one place per configured item, also when nothing is loaded.
    struct Case {
        const char* name;
        std::vector<std::string> stored;
        bool fresh;
        std::vector<std::int32_t> counts;
        std::string date;
        bool kept;
    };
    const std::vector<Case> cases = {
        {"same item count: loaded", {"12-01", " 3 ", " 4 ", " 0 ", " 12 "}, false, {4, 0, 12}, "12-01", true},
        {"file ends early: the rest stay 0", {"12-01", " 3 ", " 4 "}, false, {4, 0, 0}, "12-01", true},
        {"another item count: discarded", {"12-01", " 2 ", " 4 ", " 5 "}, false, {0, 0, 0}, "", false},
        {"fresh start: deleted", {"12-01", " 3 ", " 4 ", " 0 ", " 12 "}, true, {0, 0, 0}, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bbs.workLines("KORVEX.DOR", c.stored);
        ScanRun& r = run();
        // The loader compares the stored item count with this list, so it has to be set after
        // run() and before load(). With three items, a file that says 2 is discarded and its
        // counts 4 and 5 are not used.
        r.context.config.tallyItems = {"Tradewars", "Usurper", "Chat"};
        r.context.state.freshStart = c.fresh;
        load(5, loadTallyCounts);
        EXPECT_EQ(r.context.stats.tallyCounts, c.counts);
        EXPECT_EQ(r.context.stats.tallyDate, c.date);
        EXPECT_EQ(bbs.workExists("KORVEX.DOR"), c.kept);
        // A fresh start leaves no file name with the trap, while a file that was read leaves its
        // name there even if it was then discarded.
        EXPECT_EQ(r.context.trap.currentFile2, c.fresh ? "" : "KORVEX.DOR");
    }
}

// Without door menu there are no tally items: the stored counts go.
TEST_F(Store, NoTallyItemsDeletesTheTallyFile) {
    // The stored item count 0 equals the number of items, yet the file has to go: an empty item
    // list does not pass as a match.
    bbs.workLines("KORVEX.DOR", {"12-01", " 0 "});
    ScanRun& r = run();
    r.context.config.tallyItems.clear();
    load(5, loadTallyCounts);
    EXPECT_FALSE(bbs.workExists("KORVEX.DOR"));
    EXPECT_TRUE(r.context.stats.tallyCounts.empty());
}

TEST_F(Store, TopTablesLoadedInIncrementalRuns) {
    std::vector<std::string> downloaders;
    for (int k = 1; k <= 120; ++k) downloaders.push_back("Caller " + std::to_string(k) + "," + statNumber(k));
    bbs.workLines("KORVEX.DLD", downloaders);
    // The count follows the last comma, so "Smith, John, 12 " gives the name "Smith, John" and 12.
    // The line without a comma is logged and skipped, and the line after it still becomes the
    // third entry.
    bbs.workLines("KORVEX.UPL", {"Smith, John, 12 ", "Mary Quill,3", "no comma here", "Ray Dunmore, 2 "});
    bbs.workLines("KORVEX.FIL", {"DOOM19S.ZIP, 40 "});
    ScanRun& r = run();
    // A position above 1 without a fresh start selects loading. At position 1 the tables are
    // neither loaded nor deleted, as the next test shows.
    r.context.state.logPosition = 500;
    load(6, loadOrDeleteTopTables);
    const Statistics& stats = r.context.stats;
    ASSERT_EQ(stats.topDownloaders.entries.size(), 100u);
    EXPECT_EQ(stats.topDownloaders.entries[99].name, "Caller 100");
    EXPECT_EQ(stats.topDownloaders.entries[99].count, 100);
    ASSERT_EQ(stats.topUploaders.entries.size(), 3u);
    EXPECT_EQ(stats.topUploaders.entries[0].name, "Smith, John");
    EXPECT_EQ(stats.topUploaders.entries[0].count, 12);
    EXPECT_EQ(stats.topUploaders.entries[1].count, 3);
    EXPECT_EQ(stats.topUploaders.entries[2].name, "Ray Dunmore");
    EXPECT_EQ(stats.topFiles.entries[0].name, "DOOM19S.ZIP");
    EXPECT_EQ(stats.topFiles.entries[0].count, 40);
    EXPECT_NE(r.activityLog().find("Situation 5 encountered in process 6\r\nKORVEX.CFG    KORVEX.UPL\r\n"), std::string::npos);
}

TEST_F(Store, TopTablesDeletedOnAFreshStartAndLeftAloneOtherwise) {
    for (const char* name : {"KORVEX.DLD", "KORVEX.UPL", "KORVEX.FIL"}) bbs.workLines(name, {"Mary Quill, 3 "});
    ScanRun& neither = run();
    neither.context.state.logPosition = 1;
    load(6, loadOrDeleteTopTables);
    EXPECT_TRUE(neither.context.stats.topUploaders.entries.empty());
    EXPECT_TRUE(bbs.workExists("KORVEX.DLD") && bbs.workExists("KORVEX.UPL") && bbs.workExists("KORVEX.FIL"));

    ScanRun& fresh = run();
    fresh.context.state.freshStart = true;
    load(6, loadOrDeleteTopTables);
    EXPECT_FALSE(bbs.workExists("KORVEX.DLD") || bbs.workExists("KORVEX.UPL") || bbs.workExists("KORVEX.FIL"));
}

// Texts longer than the tables keep: the first 4096 bytes of a field or a
// name are loaded, and a log name of the same start counts in that entry.
// A line beyond the line limit is noted in KORVEX.LOG.
TEST_F(Store, LongTextsAreKeptToTheirFirst4096Bytes) {
    const std::string longName = std::string(tableTextLimit, 'N') + "tail";
    std::vector<std::string> work = {" 500 ", longName};
    // These ten lines exceed the 65536-byte line limit and are the ones counted in the log. The
    // name line, four bytes over the text limit, is cut without being counted.
    for (int k = 1; k < 11; ++k) work.push_back(std::string(70000, 'f'));
    bbs.workLines("KORVEX.WRK", work);
    bbs.workLines("KORVEX.FIL", {longName + ", 7 "});
    ScanRun& r = run();
    load(3, loadWorkFiles);
    // Needs the step before it: loadWorkFiles sets the position to 500, which makes this step load
    // the tables.
    load(6, loadOrDeleteTopTables);
    EXPECT_EQ(r.context.callers.rows[1][field::name], longName.substr(0, tableTextLimit));
    EXPECT_EQ(r.context.callers.rows[1][field::logonStamp], std::string(tableTextLimit, 'f'));
    TopTable& files = r.context.stats.topFiles;
    ASSERT_EQ(files.entries.size(), 1u);
    // This name differs from the loaded one only after byte 4096, so it raises that entry from 7
    // to 8 instead of adding a second one.
    addOne(files, longName + " other tail");
    EXPECT_EQ(files.entries[0].name, longName.substr(0, tableTextLimit));
    EXPECT_EQ(files.entries[0].count, 8);
    EXPECT_NE(r.activityLog().find(" KORVEX.WRK holds 10 lines longer than 65536 bytes; only their first 65536 "
                                   "bytes were read\r\n"),
              std::string::npos);
}

// Entries beyond the given counts get 10, the smallest count that is not replaced by preference,
// so only the leading entries can be candidates.
TopTable fullTable(const std::vector<std::int32_t>& firstCounts) {
    TopTable table{100, {}};
    for (std::size_t k = 0; k < 100; ++k) {
        table.entries.push_back({"Caller " + std::to_string(k + 1), k < firstCounts.size() ? firstCounts[k] : 10});
    }
    return table;
}

TEST(AddOne, CountsReplacesOrAppends) {
    TopTable table = fullTable({12, 3, 3, 15});
    addOne(table, "Newcomer");  // the first of the smallest counts below 10
    EXPECT_EQ(table.entries[1].name, "Newcomer");
    EXPECT_EQ(table.entries[1].count, 1);
    EXPECT_EQ(table.entries[2].name, "Caller 3");

    table = fullTable({12, 13, 11, 15});
    addOne(table, "Newcomer");  // no count below 10: the last entry goes
    EXPECT_EQ(table.entries[99].name, "Newcomer");
    EXPECT_EQ(table.entries[98].name, "Caller 99");

    addOne(table, "Caller 2");
    EXPECT_EQ(table.entries[1].count, 14);
    addOne(table, "caller 2");  // names match case-sensitively: replaces the newcomer (count 1)
    EXPECT_EQ(table.entries[99].name, "caller 2");

    // While there is room a new name is appended, even though Mary's count of 2 is below 10.
    TopTable small{100, {{"Mary", 2}}};
    addOne(small, "Tom");
    ASSERT_EQ(small.entries.size(), 2u);
    EXPECT_EQ(small.entries[1].name, "Tom");
    EXPECT_EQ(small.entries[1].count, 1);
}

// The add-one rule written as it reads: one pass through the table.
void literalAddOne(std::vector<TopEntry>& entries, std::size_t capacity, const std::string& name) {
    // The table size stands for "no entry remembered yet", since no valid index can equal it.
    std::size_t remembered = entries.size();
    for (std::size_t k = 0; k < entries.size(); ++k) {
        // Only the first entry of that name is counted up; a duplicate further down stays as it
        // is.
        if (entries[k].name == name) {
            ++entries[k].count;
            return;
        }
        // The strict comparison keeps the earliest of equal counts: with 12, 3, 3, 15 index 1 is
        // remembered, not index 2.
        if (entries[k].count < 10 && (remembered == entries.size() || entries[k].count < entries[remembered].count)) {
            remembered = k;
        }
    }
    if (entries.size() < capacity) {
        entries.push_back({name, 1});
        return;
    }
    entries[remembered == entries.size() ? capacity - 1 : remembered] = {name, 1};
}

// Small tables, few names (so that names repeat and come back after being
// replaced), loaded counts around 10 and below 0, duplicate names as a
// hand-edited file may hold them, and copies taken along the way. Every
// fifth table is large, with many more names than places, so that names are
// replaced all the time and crowd the look-up slots.
TEST(AddOne, GivesExactlyWhatTheRuleAsWrittenGives) {
    // A fixed seed repeats the same tables and names from run to run with the same standard
    // library, so a reported round and step can be reached again.
    std::mt19937 random(20261224);
    auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    for (int round = 0; round < 400; ++round) {
        bool large = round % 5 == 0;
        TopTable table{static_cast<std::size_t>(large ? pick(100, 250) : pick(1, 12)), {}};
        int names = large ? pick(200, 900) : pick(2, 20);
        int loaded = pick(0, static_cast<int>(table.capacity));
        // Entries are put in directly, not through addOne, so addOne has to cope with a table it
        // did not build itself.
        for (int k = 0; k < loaded; ++k) table.entries.push_back({"N" + std::to_string(pick(1, names)), pick(-2, 12)});
        std::vector<TopEntry> expected = table.entries;
        for (int step = 0; step < (large ? 1500 : 300); ++step) {
            std::string name = "N" + std::to_string(pick(1, names));
            addOne(table, name);
            literalAddOne(expected, table.capacity, name);
            // The sizes are compared first because the loop below indexes both lists by the
            // expected size. Comparing after every step makes a failure name the first step at
            // which the two differ.
            ASSERT_EQ(table.entries.size(), expected.size()) << "round " << round << " step " << step;
            for (std::size_t k = 0; k < expected.size(); ++k) {
                ASSERT_EQ(table.entries[k].name, expected[k].name) << "round " << round << " step " << step;
                ASSERT_EQ(table.entries[k].count, expected[k].count) << "round " << round << " step " << step;
            }
            // In about one step of a hundred the table gives way to a copy of itself while the
            // expected list goes on unchanged, so a copy must count on exactly as the table it
            // came from.
            if (pick(0, 99) == 0) table = TopTable(table);
        }
    }
}

}  // namespace
}  // namespace korvex::test
