// The listings are rewritten once after the scan with all downloads of the
// run. The result must be the bytes that counting each download in turn
// gives (withDownloadCounted on the whole listing, the first area that lists
// the name taking the download), on random boards.
#include <algorithm>
#include <random>

#include <gtest/gtest.h>

#include "filelib/download_recorder.h"
#include "filelib/library_board.h"
#include "filelib/listing_file.h"

namespace korvex::test {
namespace {

const std::string col35(34, ' ');
const std::vector<std::string> names = {"A.ZIP", "DATA.ZIP", "GAME.ARJ", "TOOLS.LZH", "X", "VIEWER.ZIP"};
const std::vector<std::string> paths = {"C:\\BBS\\FILES\\ONE.LST", "C:\\BBS\\FILES\\TWO.LST",
                                        "C:\\BBS\\FILES\\THREE.LST"};
const std::vector<std::string> files = {"FILES/ONE.LST", "FILES/TWO.LST", "FILES/THREE.LST"};

// A listing of random records: name lines (a name may come twice, or in
// another listing too), description lines, counter lines with small, large,
// missing or wide counts (some at or near the largest count), uploader lines, odd records, and a short remainder.
std::string randomListing(std::mt19937& random) {
    auto pick = [&](const std::vector<std::string>& from) { return from[random() % from.size()]; };
    const std::vector<std::string> counts = {"1",          "41",         "9999", "10000", "123456",
                                             "2147483645", "2147483647", "",     "  7",   "x"};
    std::vector<std::string> lines;
    int records = static_cast<int>(random() % 14);
    for (int r = 0; r < records; ++r) {
        switch (random() % 9) {
            case 0:
            case 1: lines.push_back(pick(names) + "      12345  01-01-93  some file"); break;
            case 2: lines.push_back(col35 + "a description line"); break;
            case 3: lines.push_back(col35 + "# Downloads: " + pick(counts) + "  Date: 11-30-1993"); break;
            case 4: lines.push_back(col35 + "Uploaded By: Tom Ashgrove"); break;
            case 5: lines.push_back(col35 + "# Downloads: 3 Uploaded By: both"); break;
            case 6: lines.push_back(" one blank before " + pick(names)); break;
            case 7: lines.push_back(pick(names) + " Uploaded By: in a name line"); break;
            default: lines.push_back(col35 + "see " + pick(names)); break;
        }
    }
    std::string remainder = std::string("REMAINDER-PART-OF-A-RECORD").substr(0, random() % 20);
    if (random() % 7 == 0) remainder = std::string(77, 'R');
    return listing(lines) + remainder;
}

TEST(ListingUpdates, OnePassGivesTheBytesOfOneEditPerDownload) {
    std::mt19937 random(1993);
    int edited = 0;
    for (int board = 0; board < 300; ++board) {
        LibraryRun run;
        run.context.state.logPosition = 9000;
        run.context.host.sysopName = "Hank Brovik";
        run.context.options.markSysopUploads = random() % 2 == 0;
        std::vector<std::string> expected;
        for (std::size_t a = 0; a < paths.size(); ++a) {
            run.context.fileAreas.areas.push_back({paths[a], ""});
            expected.push_back(randomListing(random));
            run.writeBbs(files[a], expected.back());
        }
        int downloads = static_cast<int>(random() % 40);
        for (int d = 0; d < downloads; ++d) {
            if (d == downloads / 2) run.clock.today = "12-22-1993";  // the run passes midnight
            std::string name = names[random() % names.size()];
            recordDownload(run.context, "     Downloaded file " + name);
            DownloadMark mark{run.clock.today, run.context.options.markSysopUploads, "Hank Brovik"};
            for (auto& content : expected) {
                if (auto counted = withDownloadCounted(content, name, mark)) {
                    content = counted->listing;
                    ++edited;
                    break;
                }
            }
        }
        applyListingUpdates(run.context);
        for (std::size_t a = 0; a < paths.size(); ++a) {
            ASSERT_EQ(run.readBbs(files[a]), expected[a]) << "board " << board << ", listing " << a;
        }
        EXPECT_EQ(run.bbsFolder("FILES"), (std::vector<std::string>{"ONE.LST", "THREE.LST", "TWO.LST"}));
        EXPECT_FALSE(listingUpdatesWaiting(run.context));
    }
    EXPECT_GT(edited, 2000);
}

// Many downloads of a few entries, over three dates: the downloads an entry
// gets are counted together, and the listings still get the bytes of one
// edit per download.
TEST(ListingUpdates, ManyDownloadsOfOneEntryAreCountedTogetherWithTheBytesOfOneEditEach) {
    std::mt19937 random(1994);
    for (int board = 0; board < 4; ++board) {
        LibraryRun run;
        run.context.state.logPosition = 9000;
        run.context.host.sysopName = "Hank Brovik";
        run.context.options.markSysopUploads = board % 2 == 1;
        std::vector<std::string> expected;
        for (std::size_t a = 0; a < paths.size(); ++a) {
            run.context.fileAreas.areas.push_back({paths[a], ""});
            expected.push_back(randomListing(random));
            run.writeBbs(files[a], expected.back());
        }
        const int downloads = 12000;
        for (int d = 0; d < downloads; ++d) {
            if (d == downloads / 3) run.clock.today = "12-22-1993";
            if (d == 2 * downloads / 3) run.clock.today = "12-23-1993";
            std::string name = names[random() % (d % 5 == 0 ? names.size() : 2)];
            recordDownload(run.context, "     Downloaded file " + name);
            DownloadMark mark{run.clock.today, run.context.options.markSysopUploads, "Hank Brovik"};
            for (auto& content : expected) {
                if (auto counted = withDownloadCounted(content, name, mark)) {
                    content = counted->listing;
                    break;
                }
            }
        }
        applyListingUpdates(run.context);
        for (std::size_t a = 0; a < paths.size(); ++a) {
            ASSERT_EQ(run.readBbs(files[a]), expected[a]) << "board " << board << ", listing " << a;
        }
    }
}

// More names than the recorder keeps answers for, each downloaded twice,
// with names no area holds among them: every entry is counted twice, every
// unknown name reported each time.
TEST(ListingUpdates, MoreNamesThanAreKeptAreEachCountedEveryTime) {
    LibraryRun run;
    run.context.state.logPosition = 9000;
    run.context.fileAreas.areas = {{paths[0], ""}};
    const int entries = 17000;
    auto name = [](int k) { return "F" + std::to_string(100000 + k) + ".ZIP"; };
    std::vector<std::string> before;
    std::vector<std::string> after;
    for (int k = 0; k < entries; ++k) {
        before.push_back(name(k) + "  1  01-01-93  a file");
        after.push_back(before.back());
        after.push_back(col35 + "# Downloads: 2     Date: 12-21-1993");
    }
    run.writeBbs(files[0], listing(before));
    for (int pass = 0; pass < 2; ++pass) {
        for (int k = 0; k < entries; ++k) {
            recordDownload(run.context, "     Downloaded file " + name((k * 7919) % entries));
            if (k % 1000 == 0) recordDownload(run.context, "     Downloaded file GONE" + std::to_string(k) + ".ZIP");
        }
    }
    applyListingUpdates(run.context);
    EXPECT_EQ(run.readBbs(files[0]), listing(after));
    std::string log = run.readWork("KORVEX.LOG");
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2 * 17) << log.substr(0, 300);
}

// Two areas reach one listing through paths that differ only in letter
// case (the first area's index file sends B.ZIP on to the second): the
// listing is rewritten once, with both first counter lines.
TEST(ListingUpdates, OneListingReachedThroughTwoSpellingsIsRewrittenOnce) {
    LibraryRun run;
    run.context.state.logPosition = 9000;
    run.context.fileAreas.areas = {{paths[0], "C:\\BBS\\FILES\\ONE.IDX"}, {"c:\\bbs\\files\\one.lst", ""}};
    run.writeBbs("FILES/ONE.IDX", "A.ZIP");
    run.writeBbs(files[0], listing({"A.ZIP      1  01-01-93  a", "B.ZIP      1  01-01-93  b"}));
    recordDownload(run.context, "     Downloaded file A.ZIP");
    recordDownload(run.context, "     Downloaded file B.ZIP");
    applyListingUpdates(run.context);
    EXPECT_EQ(run.readBbs(files[0]), listing({"A.ZIP      1  01-01-93  a", col35 + "# Downloads: 1     Date: 12-21-1993",
                                             "B.ZIP      1  01-01-93  b", col35 + "# Downloads: 1     Date: 12-21-1993"}));
    EXPECT_EQ(run.console.progressReports, (std::vector<std::pair<std::string, std::int64_t>>{{"Updating listings", 1}}));
    EXPECT_EQ(run.bbsFolder("FILES"), (std::vector<std::string>{"ONE.IDX", "ONE.LST"}));
    EXPECT_FALSE(run.workHas("KORVEX.LOG"));
}

TEST(ListingUpdates, ListingsAreWrittenOnlyAfterTheScanAndOnlyWhenTheyHoldADownload) {
    LibraryRun run;
    run.context.state.logPosition = 9000;
    run.context.fileAreas.areas = {{paths[0], ""}, {paths[1], ""}};
    std::string one = listing({"A.ZIP      1  01-01-93  a", col35 + "# Downloads: 9     Date: 11-30-1993"});
    std::string two = listing({"DATA.ZIP   1  01-01-93  data"});
    run.writeBbs(files[0], one);
    run.writeBbs(files[1], two);
    for (int d = 0; d < 3; ++d) recordDownload(run.context, "     Downloaded file A.ZIP");
    EXPECT_EQ(run.readBbs(files[0]), one) << "nothing is written during the scan";
    auto untouched = std::filesystem::last_write_time(run.tree.path("drive-c/BBS/" + files[1]));
    applyListingUpdates(run.context);
    EXPECT_EQ(run.readBbs(files[0]),
              listing({"A.ZIP      1  01-01-93  a", col35 + "# Downloads: 12    Date: 12-21-1993"}));
    EXPECT_EQ(std::filesystem::last_write_time(run.tree.path("drive-c/BBS/" + files[1])), untouched);
    EXPECT_EQ(run.readBbs(files[1]), two);
}

// A counter that cannot count higher is left as it is, named once in
// KORVEX.LOG however many downloads it met; it is no failure, and the other
// downloads of the listing are counted. A number past the largest count
// stays as it stands.
TEST(ListingUpdates, ACounterAtTheLargestCountIsLeftAsItIs) {
    LibraryRun run;
    run.context.state.logPosition = 9000;
    run.context.fileAreas.areas = {{paths[0], ""}};
    run.writeBbs(files[0], listing({"A.ZIP      1  01-01-93  a", col35 + "# Downloads: 2147483646  Date: 11-30-1993",
                                    "B.ZIP      1  01-01-93  b", col35 + "# Downloads: 99999999999999999999999 x",
                                    "X          1  01-01-93  x"}));
    for (const char* name : {"A.ZIP", "A.ZIP", "A.ZIP", "B.ZIP", "X"}) {
        recordDownload(run.context, std::string("     Downloaded file ") + name);
    }
    applyListingUpdates(run.context);
    EXPECT_EQ(run.readBbs(files[0]),
              listing({"A.ZIP      1  01-01-93  a", col35 + "# Downloads: 2147483647  Date: 12-21-1993",
                       "B.ZIP      1  01-01-93  b", col35 + "# Downloads: 99999999999999999999999 x",
                       "X          1  01-01-93  x", col35 + "# Downloads: 1     Date: 12-21-1993"}));
    EXPECT_EQ(run.readWork("KORVEX.LOG"),
              logLine(" Download count of A.ZIP in " + paths[0] + " cannot count higher: left as it is") +
                  logLine(" Download count of B.ZIP in " + paths[0] + " cannot count higher: left as it is"));
    EXPECT_EQ(run.context.trap.errorCount(), 0);
}

}  // namespace
}  // namespace korvex::test
