// korvex.5 is made from docs/files.md by scripts/files_man.py: the two must
// hold the same text. A board made of nothing but the examples of
// docs/files.md runs as the page says it does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/fakes.h"

namespace korvex {
namespace {

TEST(FilesManual, IsMadeFromTheFileReference) {
    // Only the python3 lookup can skip the test; a script that fails later leaves its output short
    // or empty and fails below.
    if (std::system("command -v python3 >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3 is not installed";
    const std::filesystem::path source = KORVEX_SOURCE_DIR;
    // Binary mode on both sides keeps the comparison byte for byte, line ends included.
    std::ifstream page(source / "docs/man/korvex.5", std::ios::binary);
    std::stringstream stored;
    stored << page.rdbuf();
    std::string made = test::commandOutput("python3 '" + (source / "scripts/files_man.py").string() + "' '" +
                                (source / "docs/files.md").string() + "'");
    // Without this check a script that printed nothing would match a stored page that could not be
    // opened, as both texts are then empty.
    EXPECT_FALSE(made.empty());
    EXPECT_EQ(made, stored.str()) << "run: python3 scripts/files_man.py docs/files.md > docs/man/korvex.5";
}

using Lines = std::vector<std::string>;

std::string fileReference() {
    std::ifstream page(std::filesystem::path(KORVEX_SOURCE_DIR) / "docs/files.md", std::ios::binary);
    std::stringstream text;
    text << page.rdbuf();
    return text.str();
}

// Splits at LF only, so a line of a CR LF file keeps its CR. A line end at the very end of the
// text adds no empty line.
Lines pageLines(const std::string& text) {
    Lines lines;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string trimmedRight(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// The first example (an indented block) after the heading "### name", its
// lines without the indentation and without the comments on the right.
Lines exampleOf(const Lines& page, const std::string& name) {
    auto heading = std::find(page.begin(), page.end(), "### " + name);
    // A missing heading fails the test here but does not stop it: the search below then starts at
    // the end and the example comes back empty.
    EXPECT_NE(heading, page.end()) << name;
    auto at = std::find_if(heading, page.end(), [](const std::string& line) { return line.starts_with("    "); });
    Lines example;
    // Empty lines belong to the block, so it runs on until the first unindented line with text;
    // those left at its end are dropped afterwards.
    for (; at != page.end() && (at->starts_with("    ") || at->empty()); ++at) {
        std::string line = at->empty() ? "" : at->substr(4);
        std::size_t comment = line.find("  <- ");
        example.push_back(trimmedRight(comment == std::string::npos ? line : line.substr(0, comment)));
    }
    while (!example.empty() && example.back().empty()) example.pop_back();
    return example;
}

// The example column of the field table after "### name": offset and text.
std::vector<std::pair<std::size_t, std::string>> exampleFields(const Lines& page, const std::string& name) {
    std::vector<std::pair<std::size_t, std::string>> fields;
    auto at = std::find(page.begin(), page.end(), "### " + name);
    // The loop starts on the heading itself, hence the exception for its own text, and stops at
    // the next heading of level two or three.
    for (; at != page.end() && !(at->starts_with("## ") || (at->starts_with("### ") && *at != "### " + name)); ++at) {
        // Only rows whose first cell starts with a digit are fields; this passes over the table's
        // header and the rule below it.
        if (at->size() < 3 || !at->starts_with("| ") || !std::isdigit(static_cast<unsigned char>((*at)[2]))) continue;
        std::size_t offset = std::stoul(at->substr(2));
        // Searching from the last character but one skips the closing bar and finds the one that
        // opens the last cell. From "| 371 | flag | `1` |" this leaves " `1` |", and the backticks
        // then give "1".
        std::string example = at->substr(at->rfind('|', at->size() - 2) + 1);
        std::size_t open = example.find('`');
        fields.emplace_back(offset, open == std::string::npos ? ""
                                                              : example.substr(open + 1, example.find('`', open + 1) - open - 1));
    }
    return fields;
}

// Width 0 leaves the lines as they are; any other width pads or cuts each line to it, before CR
// LF.
std::string crlf(const Lines& lines, std::size_t width = 0) {
    std::string bytes;
    for (std::string line : lines) {
        if (width > 0) line.resize(width, ' ');
        bytes += line + "\r\n";
    }
    return bytes;
}

// The listing entry of a name: its name line and its continuation lines.
std::string entryOf(const std::string& listing, const std::string& name) {
    std::size_t start = listing.find(name + " ");
    if (start == std::string::npos) return "no entry " + name;
    // A record is 76 characters and CR LF, 78 bytes. Records that begin with two blanks continue
    // the entry: a name line with two of them gives 234 bytes.
    std::size_t end = start + 78;
    while (end < listing.size() && listing.compare(end, 2, "  ") == 0) end += 78;
    return listing.substr(start, end - start);
}

// The input files come from the page but the expected results are written out here, so changing an
// example there can mean changing them too.
TEST(FilesManual, ABoardMadeOfItsExamplesRunsAsItSays) {
    const Lines page = pageLines(fileReference());
    test::TempTree tree;
    const std::string dos = tree.path("dos").string();
    Lines driveMap = exampleOf(page, "KORVEX.DRV");
    for (std::string& line : driveMap) {
        // 15 is the length of "/home/sysop/dos"; the page's folder gives way to the one in the
        // temporary tree.
        if (std::size_t at = line.find("/home/sysop/dos"); at != std::string::npos) line.replace(at, 15, dos);
    }
    tree.write("work/KORVEX.DRV", crlf(driveMap));
    tree.write("work/KORVEX.CFG", crlf(exampleOf(page, "KORVEX.CFG")));
    tree.write("dos/TRIBBS/MWORK/CALLERS.LOG", crlf(exampleOf(page, "CALLERS.LOG")));
    tree.write("dos/TRIBBS/NWORK/DOORS.MNU", crlf(exampleOf(page, "DOORS.MNU")));
    // exampleOf cut the blanks at the line ends; width 76 restores the fixed records that entryOf
    // steps through.
    tree.write("dos/TRIBBS/FILES/GAMES.LST", crlf(exampleOf(page, "The listings"), 76));
    tree.write("dos/TRIBBS/DISPLAY/README.TXT", "bulletins\r\n");
    std::string area(1280, '\0');
    auto fields = exampleFields(page, "FAREA.DAT");
    // exampleFields reports no missing heading or table, so the count has to catch it before the
    // record is filled.
    ASSERT_EQ(fields.size(), 5u);
    for (const auto& [offset, text] : fields) {
        if (offset == 371) {
            // This field is a single byte holding the number itself: "1" is stored as the value 1,
            // not as the digit.
            area[offset] = static_cast<char>(std::stoi(text));
        } else {
            area.replace(offset, text.size(), text);
        }
    }
    // The area must name the listing written above, or the downloads would have no entry to be
    // counted in.
    EXPECT_EQ(area.substr(209, 25), "C:\\TRIBBS\\FILES\\GAMES.LST");
    tree.write("dos/TRIBBS/MWORK/FAREA.DAT", area);

    // A first night that records downloads in the listings.
    auto result = test::runBinary(tree.path("work"), "/D");
    EXPECT_EQ(result.exitCode, 0) << result.console;
    EXPECT_EQ(test::loggedLines(tree, "work/KORVEX.LOG"), "") << "nothing to complain about";
    std::string log = tree.read("work/KORVEX.LOG");
    // The date is taken from the run's own log, so the counters expected below do not depend on
    // the day of the test.
    const std::string date = log.substr(0, 10);
    const std::string summary = " Run done: 2 call(s) counted, 3 download(s), 0 upload(s) checked, 0 failed, 0 left "
                                "unchecked, 0 byte(s) trimmed, ";
    // The comparison skips the first 19 characters and ends after "trimmed, ", leaving the rest of
    // the line open.
    EXPECT_EQ(log.substr(19, summary.size()), summary);

    // The names from columns 22 to 34, whole.
    EXPECT_EQ(tree.read("work/KORVEX.FIL"), crlf({"DOOM.ZIP, 1 ", "PKZ204G.EXE, 1 ", "WOLF3D.ZIP, 1 "}));
    const std::string listing = tree.read("dos/TRIBBS/FILES/GAMES.LST");
    const std::string column35(34, ' ');
    // WOLF3D.ZIP was downloaded once in this run but stands at 8, so the count goes on from the
    // one already in the example listing.
    for (const auto& [name, count] : {std::pair{"DOOM.ZIP", "1   "}, {"PKZ204G.EXE", "1   "}, {"WOLF3D.ZIP", "8   "}}) {
        std::string counter = column35 + "# Downloads: " + count + "  Date: " + date;
        counter.resize(76, ' ');
        EXPECT_NE(entryOf(listing, name).find(counter + "\r\n"), std::string::npos) << name << "\n" << listing;
    }
    // The callers, latest first: the stamp, the speed and the logoff time
    // from their columns; the events of each call.
    const std::string tick(1, '\xFB');
    Lines work = pageLines(tree.read("work/KORVEX.WRK"));
    // Takes off the CR that pageLines leaves on each line.
    for (std::string& line : work) line = line.substr(0, line.size() - 1);
    // The first line, the log's length, is left out; after it come eleven lines for each caller.
    EXPECT_EQ(Lines(work.begin() + 1, work.end()),
              (Lines{"Bob Ray ", "12-21-93 22:15", "2400", "22:40", tick, "1", "", "1", "", "", "",
                     "Ann Lee ", "12-21-93 09:00", "14400", "09:30", "", "2", "1", "", tick, tick, ""}));
    // The tally: the two items of KORVEX.CFG, then the doors.
    EXPECT_EQ(tree.read("work/KORVEX.DOR"), crlf({"12-21", " 4 ", " 2 ", " 3 ", " 1 ", " 0 "}));
    // The upload is recorded here although the summary above counts none as checked.
    EXPECT_EQ(tree.read("dos/TRIBBS/UPLOAD.DAT"), crlf({"NEWGAME.ZIP     by Ann Lee               12-21-93 09:00"}));
}

}  // namespace
}  // namespace korvex
