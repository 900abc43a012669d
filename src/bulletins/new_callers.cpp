/*
 * Merges, sorts, saves and shows the list of new callers. The stored callers are merged in first,
 * so that shownLines ranks the list as the merge leaves it; the at most 15 lines it returns are
 * what is saved and what both passes print. With an empty list the bulletin still gets its title,
 * heading and closing line.
 */
#include <algorithm>
#include <cmath>

#include "bulletins/bulletin_writer.h"
#include "bulletins/bulletins.h"
#include "bulletins/index_sort.h"
#include "callerlog/statistics_store.h"
#include "common/caller_text.h"
#include "common/process_numbers.h"
#include "platform/bytes.h"

namespace korvex {
namespace {

constexpr int shownLimit = newCallersShown;
constexpr const char* titleSuffix = " Welcomes the following New Callers";
constexpr const char* heading = "      Name                 From                 Date             Baud";

// The logon date of a new-caller line as yymmdd.
float dateKey(const std::string& line) {
    // The date stands in characters 47 to 54: "03-15-95" is read as year, month, day and gives
    // 950315. Numbers of six digits fit a float exactly, so different dates never share a key.
    float key = static_cast<float>(basicVal(mid(line, 53, 2) + mid(line, 47, 2) + mid(line, 50, 2)));
    // Catches a value too large for a float before it reaches the sort.
    if (!std::isfinite(key)) fail(situation::overflow, "new-caller date " + line);
    return key;
}

// The lines to show, latest logon date first, at most 15.
std::vector<std::string> shownLines(RunContext& context) {
    const NewCallerList& list = context.stats.newCallers;
    const int n = list.count;
    std::vector<float> keys(static_cast<std::size_t>(n) + 1, 0.0f);
    for (int k = 1; k <= n; ++k) {
        context.trap.step(process::newCallers, [&] {
            keys[static_cast<std::size_t>(k)] = dateKey(list.lines[static_cast<std::size_t>(k)]);
        });
    }
    SortIndex index(static_cast<std::size_t>(n) + 1, 0);
    fillIndex(index, n);
    sortIndexSingle(keys, index, n);
    reverseIndex(index, n);
    std::vector<std::string> shown;
    // list.lines and index both count from 1, while shown is an ordinary vector from 0.
    for (int i = 1; i <= std::min(n, shownLimit); ++i) {
        shown.push_back(list.lines[static_cast<std::size_t>(index[static_cast<std::size_t>(i)])]);
    }
    return shown;
}

// The stored line in its shown form, cut into its columns.
std::string newCallerLine(const BulletinFile& file, const std::string& stored) {
    std::string line = callerText(stored);
    // Cuts after characters 23, 45 and 54, so the third piece is the blank before the date and the
    // date itself. A 72-character line plus the 3 blanks added here fills the 75 columns.
    return " " + mid(line, 1, 23) + file.colour(4) + mid(line, 24, 22) + file.colour(5) + mid(line, 46, 9) +
           file.colour(3) + mid(line, 55) + "  ";
}

}  // namespace

void writeNewCallers(RunContext& context) {
    context.trap.step(process::newCallers, [&] { mergeStoredNewCallers(context); });
    std::vector<std::string> shown = shownLines(context);
    context.trap.step(process::newCallers, [&] { saveNewCallers(context, shown); });
    writeBulletinPair(context, newCallersBulletin, [&](BulletinFile& file) {
        writeCentredTitle(file, titleSuffix);
        writeFramedLine(file, heading, file.colour(1), file.colour(3), frameMode::heading);
        for (const std::string& line : shown) {
            writeFramedLine(file, newCallerLine(file, line), file.colour(1), file.colour(2), frameMode::body);
        }
        writeClosingLine(file);
    });
}

}  // namespace korvex
