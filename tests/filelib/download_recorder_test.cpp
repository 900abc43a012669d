/*
 * Runs logged download lines through the recorder and compares everything it leaves behind:
 * console lines, the top tables, the listings, KORVEX.LOG and FILECHK.DAT. A download is first
 * recorded, which searches the areas in order and counts the file and its caller in the
 * RunContext; applyListingUpdates then brings the counter lines of the listings up to date. Most
 * tests do both steps for each download through one helper, while one records several downloads
 * before a single update. The fixture supplies three small areas, and table-driven tests build a
 * fresh run for each case so that nothing carries over.
 */
#include "filelib/download_recorder.h"

#include <gtest/gtest.h>

#include "filelib/library_board.h"

namespace korvex::test {
namespace {

// Thirty-four blanks, so that what follows starts in column 35. A record that begins like this
// belongs to the entry above it: description, counter or uploader line.
const std::string col35(34, ' ');

// A name line: name in columns 1-12, size in 13-22, the date, the
// description from column 35.
std::string entry(const std::string& name, const std::string& size, const std::string& text) {
    // The widths add up to the same column 35: 12 for the name, 10 for the size, 2 blanks, 8 for
    // the date, 2 blanks. A longer name is cut, but a size of more than ten characters would make
    // the unsigned subtraction wrap, so keep sizes within ten.
    return (name + std::string(12, ' ')).substr(0, 12) + std::string(10 - size.size(), ' ') + size + "  01-01-93  " +
           text;
}

std::string downloadLine(const std::string& nameField) { return "     Downloaded file " + nameField; }

// One download recorded and the listings updated with it, as a run with
// this one download does.
void recordAndUpdate(RunContext& context, const std::string& nameField) {
    // The order matters: the update works from what the recording has noted in the context. As the
    // listing is written before the next call, two calls for one name take its counter from none
    // to 1 and then to 2.
    recordDownload(context, downloadLine(nameField));
    applyListingUpdates(context);
}

const std::string pkz = entry("PKZ204G.EXE", "202574", "PKZIP 2.04g, the file compressor");
const std::string telix = entry("TELIX351.ZIP", "345000", "Telix 3.51 communications");
const std::string doom = entry("DOOM19S.ZIP", "2100000", "Doom 1.9 shareware");
const std::string desc1 = col35 + "for all DOS versions";
const std::string desc2 = col35 + "shareware from PKWARE";
// The count is padded to four characters and followed by two blanks, so the dates line up for 1,
// 41 and 9999. The expected texts must keep this spacing, since listings are compared byte for
// byte.
const std::string telix41 = col35 + "# Downloads: 41    Date: 11-30-1993";
const std::string first = col35 + "# Downloads: 1     Date: 12-21-1993";
const std::string telix42 = col35 + "# Downloads: 42    Date: 12-21-1993";
const std::string bySysop = col35 + "Uploaded By: Hank Brovik";
const std::string byTom = col35 + "Uploaded By: Tom Ashgrove";

const std::string generalList = "C:\\BBS\\FILES\\GENERAL.LST";
const std::string utilsList = "C:\\BBS\\FILES\\UTILS.LST";
const std::string gamesList = "C:\\BBS\\FILES\\GAMES.LST";

// Three areas: GENERAL and GAMES with listings only, UTILS with an index
// file. An incremental run with a call of Mary Quill open.
class DownloadRecording : public ::testing::Test {
protected:
    // The areas overlap on purpose. PKZ204G.EXE is listed in GENERAL and again in GAMES, which
    // shows that the search stops at the first area; DATA.ZIP is in the index of UTILS but not in
    // its listing, which shows what happens when the two disagree.
    void SetUp() override {
        run.context.fileAreas.areas = {
            {generalList, ""},
            {utilsList, "C:\\BBS\\FILES\\UTILS.IDX"},
            {gamesList, ""},
        };
        // A position well into the log makes the run incremental. Tests of a whole-log scan set it
        // back to 1.
        run.context.state.logPosition = 9000;
        run.context.host.sysopName = "Hank Brovik";
        run.writeBbs("FILES/GENERAL.LST", listing({pkz, desc1, desc2, telix, telix41}));
        run.writeBbs("FILES/UTILS.LST", listing({entry("4DOS55.ZIP", "510000", "4DOS 5.5"),
                                                 entry("LIST90.ZIP", "120000", "LIST 9.0 file viewer")}));
        run.writeBbs("FILES/UTILS.IDX", "4DOS55.ZIP\r\nLIST90.ZIP\r\nDATA.ZIP\r\n");
        run.writeBbs("FILES/GAMES.LST", listing({doom, entry("PKZ204G.EXE", "202574", "listed here too")}));
    }
    void record(const std::string& nameField) { recordAndUpdate(run.context, nameField); }
    std::string log() const { return run.readWork("KORVEX.LOG"); }
    // The line after a missing file of C:\BBS\FILES: its host path and the
    // part of it that is missing.
    std::string missing(const std::string& name) const {
        std::string host = run.tree.path("drive-c/BBS/FILES/" + name).string();
        // The folder exists and just the file is absent, so the missing part is the whole host
        // path and appears twice. The text is built from the tree's own path because the temporary
        // folder is not known beforehand.
        return "C:\\BBS\\FILES\\" + name + " is " + host + " (drive C: mapped to " + run.tree.path("drive-c").string() +
               "); there is no " + host;
    }
    LibraryRun run;
};

// One download of a name, with the records of the listing before and after it. The tail is
// appended to both sides unchanged, so a case with a tail also checks that new records go in ahead
// of it.
struct ListingCase {
    const char* title;
    std::vector<std::string> before;
    std::string tail;  // bytes after the last whole record
    std::string name;
    bool markSysopUploads;
    std::vector<std::string> after;
};

// A new counter line goes after the description lines of the entry and before an uploader line or
// the next entry; an existing counter is replaced in place. For TELIX351.ZIP, 41 becomes 42 and
// the old date gives way to the date of the run. With markSysopUploads an uploader line naming the
// sysop follows the counter, unless the entry already has one, whoever it names. A replaced
// counter on the very last record is the exception and gets no uploader line.
TEST_F(DownloadRecording, ListingEntryUpdates) {
    const ListingCase cases[] = {
        {"first download after two description lines", {pkz, desc1, desc2, telix, telix41}, "", "PKZ204G.EXE", false,
         {pkz, desc1, desc2, first, telix, telix41}},
        {"counter 41 becomes 42", {pkz, desc1, telix, telix41, doom}, "", "TELIX351.ZIP", false,
         {pkz, desc1, telix, telix42, doom}},
        {"/M: new counter and uploader line", {pkz, desc1, telix}, "", "PKZ204G.EXE", true,
         {pkz, desc1, first, bySysop, telix}},
        {"/M: uploader line after the counter is kept", {telix, telix41, byTom, doom}, "", "TELIX351.ZIP", true,
         {telix, telix42, byTom, doom}},
        {"/M: uploader line added after the counter", {telix, telix41, doom}, "", "TELIX351.ZIP", true,
         {telix, telix42, bySysop, doom}},
        {"/M: uploader line without counter is kept", {pkz, desc1, byTom, telix}, "", "PKZ204G.EXE", true,
         {pkz, desc1, first, byTom, telix}},
        {"entry on the last record", {telix, telix41, doom}, "", "DOOM19S.ZIP", false, {telix, telix41, doom, first}},
        {"/M: entry on the last records", {telix, doom, desc1}, "", "DOOM19S.ZIP", true,
         {telix, doom, desc1, first, bySysop}},
        {"/M: counter on the last record gets no uploader line", {doom, telix, telix41}, "", "TELIX351.ZIP", true,
         {doom, telix, telix42}},
        {"whole first word only",
         {entry("DATA.ZIP", "1000", "data files"), col35 + "see A.ZIP", entry("A.ZIP", "2000", "the A files")}, "",
         "A.ZIP", false,
         {entry("DATA.ZIP", "1000", "data files"), col35 + "see A.ZIP", entry("A.ZIP", "2000", "the A files"), first}},
        {"count above 9999 written in full", {telix, col35 + "# Downloads: 9999  Date: 11-30-1993"}, "",
         "TELIX351.ZIP", false, {telix, col35 + "# Downloads: 10000  Date: 12-21-1993"}},
        {"counter line without a number", {telix, col35 + "# Downloads:", doom}, "", "TELIX351.ZIP", false,
         {telix, first, doom}},
        {"trailing remainder kept", {telix, doom}, "\x1aPARTIAL", "DOOM19S.ZIP", false, {telix, doom, first}},
    };
    for (const auto& c : cases) {
        // A new tree and context for each case: counts, listings and log of one case must not
        // reach the next.
        LibraryRun fresh;
        fresh.context.fileAreas.areas = {{generalList, ""}};
        fresh.context.state.logPosition = 9000;
        fresh.context.host.sysopName = "Hank Brovik";
        fresh.context.options.markSysopUploads = c.markSysopUploads;
        fresh.writeBbs("FILES/GENERAL.LST", listing(c.before) + c.tail);
        recordAndUpdate(fresh.context, c.name);
        EXPECT_EQ(fresh.readBbs("FILES/GENERAL.LST"), listing(c.after) + c.tail) << c.title;
        // The listing must be alone in its folder afterwards, so an update that leaves a backup or
        // scratch file behind fails here even when the listing is right.
        EXPECT_EQ(fresh.bbsFolder("FILES"), std::vector<std::string>{"GENERAL.LST"}) << c.title;
        EXPECT_FALSE(fresh.workHas("KORVEX.LOG")) << c.title;
    }
}

// The first name field has a blank before the dot and a dot at the end. Both are dropped, so the
// two downloads are one file: a single table entry with count 2, and a counter line that goes from
// none to 2.
TEST_F(DownloadRecording, FoundDownloadIsShownAndCounted) {
    record("PKZ204G .EXE.");
    record("PKZ204G.EXE");
    EXPECT_EQ(run.console.transcript(),
              "Download:      PKZ204G.EXE   by Mary Quill From C:\\BBS\\FILES\\GENERAL.LST\n"
              "Download:      PKZ204G.EXE   by Mary Quill From C:\\BBS\\FILES\\GENERAL.LST\n");
    EXPECT_EQ(run.readBbs("FILES/GENERAL.LST"),
              listing({pkz, desc1, desc2, col35 + "# Downloads: 2     Date: 12-21-1993", telix, telix41}));
    EXPECT_EQ(run.readBbs("FILES/GAMES.LST"), listing({doom, entry("PKZ204G.EXE", "202574", "listed here too")}))
        << "only the first area that holds the file";
    ASSERT_EQ(run.context.stats.topFiles.entries.size(), 1u);
    EXPECT_EQ(run.context.stats.topFiles.entries[0].name, "PKZ204G.EXE");
    EXPECT_EQ(run.context.stats.topFiles.entries[0].count, 2);
    ASSERT_EQ(run.context.stats.topDownloaders.entries.size(), 1u);
    EXPECT_EQ(run.context.stats.topDownloaders.entries[0].name, "Mary Quill");
    EXPECT_TRUE(run.context.stats.downloadsRecorded);
    // After an update without reports this still names the listing. Once something has been logged
    // it names KORVEX.LOG instead, as the test of a name missing from its listing shows.
    EXPECT_EQ(run.context.trap.currentFile2, generalList);
    EXPECT_FALSE(run.workHas("KORVEX.LOG"));
}

// The 145 dashes put "4DOS5" at the end of the first block and "5.ZIP" at the start of the second,
// so neither block holds the name. LIST90.ZIP starts at offset 157 and lies whole in the second
// block. The index decides for its area: the listing of UTILS does have 4DOS55.ZIP, yet is not
// consulted.
TEST_F(DownloadRecording, IndexFileIsSearchedForThePlainTextInBlocksOf150Bytes) {
    // 4DOS55.ZIP runs across the first block boundary of the index, so UTILS
    // does not hold it; GAMES lists it too and gets the count.
    run.writeBbs("FILES/UTILS.IDX", std::string(145, '-') + "4DOS55.ZIP\r\nLIST90.ZIP\r\nDATA.ZIP\r\n");
    run.writeBbs("FILES/GAMES.LST", listing({doom, entry("4DOS55.ZIP", "510000", "copy in games")}));
    record("4DOS55.ZIP");
    record("LIST90.ZIP");
    EXPECT_EQ(run.readBbs("FILES/GAMES.LST"), listing({doom, entry("4DOS55.ZIP", "510000", "copy in games"), first}));
    EXPECT_EQ(run.readBbs("FILES/UTILS.LST"), listing({entry("4DOS55.ZIP", "510000", "4DOS 5.5"),
                                                       entry("LIST90.ZIP", "120000", "LIST 9.0 file viewer"), first}));
    EXPECT_EQ(run.console.transcript(), "Download:      4DOS55.ZIP    by Mary Quill From C:\\BBS\\FILES\\GAMES.LST\n"
                                        "Download:      LIST90.ZIP    by Mary Quill From C:\\BBS\\FILES\\UTILS.LST\n");
}

// The two steps match differently. The index search takes any occurrence, so A.ZIP is found inside
// DATA.ZIP and the download is shown and counted for UTILS; the update wants an entry whose whole
// first word is the name, finds none, and reports it without touching the listing.
TEST_F(DownloadRecording, NameInTheIndexButNotAsAnEntryOfTheListing) {
    // The index holds DATA.ZIP, which contains A.ZIP; the listing has neither.
    std::string before = run.readBbs("FILES/UTILS.LST");
    record("A.ZIP");
    EXPECT_EQ(run.readBbs("FILES/UTILS.LST"), before);
    EXPECT_EQ(log(), logLine(" File A.ZIP Not found in C:\\BBS\\FILES\\UTILS.LST"));
    EXPECT_EQ(run.console.transcript(),
              "Download:      A.ZIP         by Mary Quill From C:\\BBS\\FILES\\UTILS.LST\n"
              "07:05:09 Missing file name A.ZIP in C:\\BBS\\FILES\\UTILS.LST\n");
    EXPECT_EQ(run.console.lines.back().colour, colour::red);
    EXPECT_EQ(run.context.trap.currentFile2, "KORVEX.LOG");
    EXPECT_EQ(run.context.stats.topFiles.entries.size(), 1u) << "counted for the area that was found";
}

TEST_F(DownloadRecording, MissingIndexFileSendsTheSearchToTheListing) {
    // The listing of UTILS is still there and holds LIST90.ZIP, so the missing index costs two red
    // lines but not the download.
    run.context.fileAreas.areas[1].indexFile = "C:\\BBS\\FILES\\NOPE.IDX";
    record("LIST90.ZIP");
    EXPECT_EQ(log(), logLine(" No Index file was found for C:\\BBS\\FILES\\NOPE.IDX") + logLine(" " + missing("NOPE.IDX")));
    EXPECT_EQ(run.console.transcript(),
              "07:05:09 No Index file was found for C:\\BBS\\FILES\\NOPE.IDX\n" + missing("NOPE.IDX") +
                  "\nDownload:      LIST90.ZIP    by Mary Quill From C:\\BBS\\FILES\\UTILS.LST\n");
    EXPECT_EQ(run.console.lines[0].colour, colour::red);
    EXPECT_EQ(run.console.lines[1].colour, colour::red);
    EXPECT_EQ(run.readBbs("FILES/UTILS.LST"), listing({entry("4DOS55.ZIP", "510000", "4DOS 5.5"),
                                                       entry("LIST90.ZIP", "120000", "LIST 9.0 file viewer"), first}));

    // The Part's line comes with every search; the path only the first time.
    record("LIST90.ZIP");
    EXPECT_EQ(log(), logLine(" No Index file was found for C:\\BBS\\FILES\\NOPE.IDX") + logLine(" " + missing("NOPE.IDX")) +
                         logLine(" No Index file was found for C:\\BBS\\FILES\\NOPE.IDX"));
}

// Within one run a name is searched once where its search met only files
// that are there; a search that met a missing file comes again, with its
// report, at every download of the name.
TEST_F(DownloadRecording, EveryDownloadOfARunShowsWhatItsOwnSearchWouldShow) {
    run.context.fileAreas.areas[1].indexFile = "C:\\BBS\\FILES\\NOPE.IDX";
    for (const char* name : {"PKZ204G.EXE", "LIST90.ZIP", "PKZ204G.EXE", "LIST90.ZIP", "PKZ204G.EXE"}) {
        recordDownload(run.context, downloadLine(name));
    }
    // One update after five recordings must add them all up: 3 for PKZ204G.EXE and 2 for
    // LIST90.ZIP. PKZ204G.EXE is found in GENERAL, before the search reaches the missing index, so
    // its downloads bring no report; each LIST90.ZIP passes that index again and does.
    applyListingUpdates(run.context);
    std::string notFound = "07:05:09 No Index file was found for C:\\BBS\\FILES\\NOPE.IDX\n";
    std::string pkzShown = "Download:      PKZ204G.EXE   by Mary Quill From C:\\BBS\\FILES\\GENERAL.LST\n";
    std::string listShown = "Download:      LIST90.ZIP    by Mary Quill From C:\\BBS\\FILES\\UTILS.LST\n";
    EXPECT_EQ(run.console.transcript(), pkzShown + notFound + missing("NOPE.IDX") + "\n" + listShown + pkzShown +
                                            notFound + listShown + pkzShown);
    EXPECT_EQ(run.readBbs("FILES/GENERAL.LST"),
              listing({pkz, desc1, desc2, col35 + "# Downloads: 3     Date: 12-21-1993", telix, telix41}));
    EXPECT_EQ(run.readBbs("FILES/UTILS.LST"),
              listing({entry("4DOS55.ZIP", "510000", "4DOS 5.5"), entry("LIST90.ZIP", "120000", "LIST 9.0 file viewer"),
                       col35 + "# Downloads: 2     Date: 12-21-1993"}));
}

// The index alone places LIST90.ZIP in UTILS, so the download is shown before anyone notices that
// the listing is gone. The update then reports it and must not create a new listing in its place.
TEST_F(DownloadRecording, ListingMissingAtUpdateTime) {
    std::filesystem::remove(run.tree.path("drive-c/BBS/FILES/UTILS.LST"));
    record("LIST90.ZIP");
    EXPECT_EQ(log(), logLine(" No list file was found for C:\\BBS\\FILES\\UTILS.LST") + logLine(" " + missing("UTILS.LST")));
    EXPECT_EQ(run.console.transcript(),
              "Download:      LIST90.ZIP    by Mary Quill From C:\\BBS\\FILES\\UTILS.LST\n"
              "07:05:09 No list file was found for C:\\BBS\\FILES\\UTILS.LST\n" + missing("UTILS.LST") + "\n");
    EXPECT_FALSE(run.bbsHas("FILES/UTILS.LST"));
}

TEST_F(DownloadRecording, FileInNoAreaIsReportedOnlyWithoutExclusionLists) {
    record("MISSING.ZIP");
    EXPECT_EQ(log(), logLine(" MISSING.ZIP Was not found in any area!"));
    EXPECT_EQ(run.console.transcript(), "07:05:09 No file area listing was found for MISSING.ZIP\n");
    EXPECT_EQ(run.console.lines[0].colour, colour::red);
    // An incremental run does not count a file it could not find; a fresh start does.
    EXPECT_TRUE(run.context.stats.topFiles.entries.empty());

    // Either list silences the report merely by having an entry. Neither area 7 nor GIF has
    // anything to do with MISSING.ZIP, and these runs have no areas set up at all.
    for (int list = 0; list < 2; ++list) {
        LibraryRun quiet;
        quiet.context.state.logPosition = 9000;
        if (list == 0) quiet.context.fileAreas.excludedAreas = {7};
        if (list == 1) quiet.context.lists.excludedFileNames = {"GIF"};
        recordAndUpdate(quiet.context, "MISSING.ZIP");
        EXPECT_TRUE(quiet.console.lines.empty()) << list;
        EXPECT_FALSE(quiet.workHas("KORVEX.LOG")) << list;
    }
}

// Exclusion affects the top tables alone: in every case the download is still shown and the
// counter line still written to the listing. An excluded area or file name is announced in
// magenta, an excluded caller is passed over silently.
TEST_F(DownloadRecording, ExclusionsKeepDownloadsOutOfTheTopTables) {
    struct Case {
        const char* title;
        std::vector<std::int32_t> excludedAreas;
        std::vector<std::string> excludedFileNames;
        std::vector<std::string> exclusionList;
        std::string message;
    };
    // The single area answers to number 1, so {3, 1} excludes it and {2} does not. A file name
    // entry matches anywhere in the name, as Z204 does in PKZ204G.EXE, and QUILL matches the
    // caller Mary Quill regardless of case.
    const Case cases[] = {
        {"area", {3, 1}, {}, {}, "Download: PKZ204G.EXE excluded from Top 15 list!"},
        {"file name", {}, {"Z204"}, {}, "Download: PKZ204G.EXE excluded from Top 15 list!"},
        {"caller", {}, {}, {"QUILL"}, ""},
        {"other area, other name, other caller", {2}, {"GIF"}, {"BROVIK"}, ""},
    };
    for (const auto& c : cases) {
        LibraryRun fresh;
        fresh.context.fileAreas.areas = {{generalList, ""}};
        fresh.context.state.logPosition = 9000;
        fresh.context.fileAreas.excludedAreas = c.excludedAreas;
        fresh.context.lists.excludedFileNames = c.excludedFileNames;
        fresh.context.lists.exclusionList = c.exclusionList;
        fresh.writeBbs("FILES/GENERAL.LST", listing({pkz, telix}));
        recordAndUpdate(fresh.context, "PKZ204G.EXE");
        // The expectation hangs on the title: a case whose download should be counted must have a
        // title that begins with "other".
        bool counted = std::string(c.title).starts_with("other");
        EXPECT_EQ(fresh.context.stats.topFiles.entries.size(), counted ? 1u : 0u) << c.title;
        EXPECT_EQ(fresh.context.stats.topDownloaders.entries.size(), counted ? 1u : 0u) << c.title;
        ASSERT_EQ(fresh.console.lines.size(), c.message.empty() ? 1u : 2u) << c.title;
        if (!c.message.empty()) {
            EXPECT_EQ(fresh.console.lines[1].text, c.message) << c.title;
            EXPECT_EQ(fresh.console.lines[1].colour, colour::magenta) << c.title;
        }
        EXPECT_EQ(fresh.readBbs("FILES/GENERAL.LST"), listing({pkz, first, telix})) << c.title;
    }
}

TEST_F(DownloadRecording, WatchedDownloadsGoToFileChk) {
    // Two user records of 256 bytes each, with the name at offset 0 and the town at offset 47. The
    // second record starts at 256 and belongs to someone else.
    std::string users(512, '\0');
    users.replace(0, 10, "Mary Quill");
    users.replace(47, 15, "Springfield, IL");
    users.replace(256, 11, "Tom Ashgrov");
    run.writeBbs("MWORK/USERS.DAT", users);
    // LIST90.ZIP gets its line through the empty entry, while TELIX351.ZIP matches two entries and
    // still gets one line. MISSING.ZIP gets none, as it was found in no area. Lena Voss is not in
    // USERS.DAT, so her town stays blank.
    run.context.fileAreas.watchList = {"DOOM", "", "TELIX"};
    record("TELIX351.ZIP");
    record("MISSING.ZIP");
    run.context.callers.rows[1][field::name] = "Lena Voss";
    record("LIST90.ZIP");
    // The empty entry occurs in every name; one line per download.
    EXPECT_EQ(run.readWork("FILECHK.DAT"),
              "TELIX351.ZIP   by Mary Quill           From Springfield, IL      12-20-93 21:14\r\n"
              "LIST90.ZIP     by Lena Voss            From                      12-20-93 21:14\r\n");
}

// Without USERS.DAT the line is still written, with the town left blank and a notice on the
// console.
TEST_F(DownloadRecording, WatchListWithoutUsersFileAndOnlyInIncrementalRuns) {
    run.context.fileAreas.watchList = {"DOOM"};
    run.writeBbs("FILES/GAMES.LST", listing({doom}));
    record("DOOM19S.ZIP");
    EXPECT_EQ(run.readWork("FILECHK.DAT"),
              "DOOM19S.ZIP    by Mary Quill           From                      12-20-93 21:14\r\n");
    EXPECT_EQ(run.console.lines[1].text, "No USERS.DAT file found!\a");

    // The same context turned into a whole-log scan that is told to record downloads: the listing
    // counter goes on to 2, but FILECHK.DAT keeps its one line of 81 bytes, line end included.
    run.context.state.logPosition = 1;
    run.context.options.forceDownloadRecording = true;
    record("DOOM19S.ZIP");
    EXPECT_EQ(run.readWork("FILECHK.DAT").size(), 81u) << "no second line on a whole-log scan";
    EXPECT_EQ(run.readBbs("FILES/GAMES.LST"), listing({doom, col35 + "# Downloads: 2     Date: 12-21-1993"}));
}

// ARCHIVE.ARJ is in no listing, so a fresh start looks again for ARCHIVE.ZIP and shows and counts
// the download under that name. When the second search fails too, the logged name is counted and
// nothing is reported. The listing stays as it was until forceDownloadRecording is set.
TEST_F(DownloadRecording, FreshStartRetriesWithTheArchiveExtension) {
    run.context.state.logPosition = 1;
    run.context.state.freshStart = true;
    run.writeBbs("FILES/GAMES.LST", listing({entry("ARCHIVE.ZIP", "1000", "repacked upload")}));
    record("ARCHIVE.ARJ");
    record("MISSING.ZIP");
    EXPECT_EQ(run.console.transcript(), "Download:      ARCHIVE.ZIP   by Mary Quill From C:\\BBS\\FILES\\GAMES.LST\n");
    ASSERT_EQ(run.context.stats.topFiles.entries.size(), 2u);
    EXPECT_EQ(run.context.stats.topFiles.entries[0].name, "ARCHIVE.ZIP");
    EXPECT_EQ(run.context.stats.topFiles.entries[1].name, "MISSING.ZIP") << "a fresh start counts unknown files";
    EXPECT_EQ(run.readBbs("FILES/GAMES.LST"), listing({entry("ARCHIVE.ZIP", "1000", "repacked upload")}));
    EXPECT_FALSE(run.workHas("KORVEX.LOG"));

    run.context.options.forceDownloadRecording = true;
    record("ARCHIVE.ARJ");
    // The counter says 1 although the file was recorded twice: the download recorded before the
    // option was set is not made up for later.
    EXPECT_EQ(run.readBbs("FILES/GAMES.LST"), listing({entry("ARCHIVE.ZIP", "1000", "repacked upload"), first}));
}

// The ZIP is listed in GAMES, but an incremental run searches for the logged name alone and
// reports it as not found.
TEST_F(DownloadRecording, NoRetryInAnIncrementalRun) {
    run.writeBbs("FILES/GAMES.LST", listing({entry("ARCHIVE.ZIP", "1000", "repacked upload")}));
    record("ARCHIVE.ARJ");
    EXPECT_EQ(log(), logLine(" ARCHIVE.ARJ Was not found in any area!"));
    EXPECT_EQ(run.readBbs("FILES/GAMES.LST"), listing({entry("ARCHIVE.ZIP", "1000", "repacked upload")}));
}

// A blank field and a lone dot both come down to an empty name. It would occur in any text and so
// match the first area searched, which is why it must be dropped before the search. The run still
// counts as one that recorded downloads.
TEST_F(DownloadRecording, EmptyNameIsNotSearched) {
    record("             ");
    record(".");
    EXPECT_TRUE(run.console.lines.empty());
    EXPECT_TRUE(run.context.stats.topFiles.entries.empty());
    EXPECT_EQ(run.readBbs("FILES/GENERAL.LST"), listing({pkz, desc1, desc2, telix, telix41}));
    EXPECT_TRUE(run.context.stats.downloadsRecorded);
    EXPECT_FALSE(run.workHas("KORVEX.LOG"));
}

// The update needs the name GENERAL.BAK for itself, so an older file of that name is moved aside
// first. It takes the first free number: 001 is in use and must not be overwritten, so it becomes
// 002.
TEST_F(DownloadRecording, LeftOverBackupBesideTheListingIsKeptUnderANewName) {
    run.writeBbs("FILES/GENERAL.BAK", "older copy");
    run.writeBbs("FILES/GENERAL.001", "unrelated");
    record("PKZ204G.EXE");
    EXPECT_EQ(run.readBbs("FILES/GENERAL.002"), "older copy");
    EXPECT_EQ(run.readBbs("FILES/GENERAL.001"), "unrelated");
    EXPECT_FALSE(run.bbsHas("FILES/GENERAL.BAK"));
    EXPECT_EQ(run.readBbs("FILES/GENERAL.LST"), listing({pkz, desc1, desc2, first, telix, telix41}));
    EXPECT_EQ(log(),
              logLine(" Left-over C:\\BBS\\FILES\\GENERAL.BAK of an earlier run kept as C:\\BBS\\FILES\\GENERAL.002"));
}

TEST_F(DownloadRecording, LeftOverBackupWithoutTheListingBecomesTheListingAgain) {
    // GAMES shares the listing of UTILS but has no index, so it finds
    // 4DOS55.ZIP only once the listing is back.
    run.context.fileAreas.areas[2] = {utilsList, ""};
    std::string utils = run.readBbs("FILES/UTILS.LST");
    std::filesystem::rename(run.tree.path("drive-c/BBS/FILES/UTILS.LST"), run.tree.path("drive-c/BBS/FILES/UTILS.BAK"));
    run.writeBbs("FILES/UTILS.IDX", "LIST90.ZIP\r\n");
    // UTILS has its index, which lacks the name, so the report comes from the third area, whose
    // listing is missing. The search does not bring the backup back; the listing stays missing
    // until an update needs it.
    record("4DOS55.ZIP");
    const std::string reported = logLine(" No list file was found for C:\\BBS\\FILES\\UTILS.LST") +
                                 logLine(" " + missing("UTILS.LST")) + logLine(" 4DOS55.ZIP Was not found in any area!");
    EXPECT_EQ(log(), reported);
    // The index places LIST90.ZIP in UTILS, and the update for it finds the backup and restores it
    // before writing the counter. The next search for 4DOS55.ZIP must read the listing anew
    // instead of repeating its earlier failure.
    record("LIST90.ZIP");
    record("4DOS55.ZIP");
    EXPECT_FALSE(run.bbsHas("FILES/UTILS.BAK"));
    const std::string restored = logLine(
        " Left-over C:\\BBS\\FILES\\UTILS.BAK of an earlier run restored as C:\\BBS\\FILES\\UTILS.LST, which was missing");
    EXPECT_EQ(run.readBbs("FILES/UTILS.LST"),
              listing({entry("4DOS55.ZIP", "510000", "4DOS 5.5"), first,
                       entry("LIST90.ZIP", "120000", "LIST 9.0 file viewer"), first}));
    EXPECT_EQ(log(), reported + restored) << "no further message";
}

// The backup of this listing would have the listing's own name, so a rewrite could not keep the
// old copy apart from the new one. The update is refused: the file stays byte for byte as it was,
// and the log names it on an indented line.
TEST_F(DownloadRecording, ListingThatCarriesTheBackupNameIsNotRewritten) {
    run.context.fileAreas.areas = {{"C:\\BBS\\FILES\\OLD.BAK", ""}};
    run.writeBbs("FILES/OLD.BAK", listing({pkz}));
    record("PKZ204G.EXE");
    EXPECT_EQ(run.readBbs("FILES/OLD.BAK"), listing({pkz}));
    EXPECT_EQ(log(), logLine(" Situation 64 encountered in process 13") + std::string(14, ' ') +
                         "C:\\BBS\\FILES\\OLD.BAK\r\n");
}

}  // namespace
}  // namespace korvex::test
