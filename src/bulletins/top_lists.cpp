/*
 * Ranks uploaders, downloaders and files by count, saves each ranking and prints the three side by
 * side. rank turns each table into a list of entry numbers, and the tables themselves stay
 * unsorted; saveRanked and rankLine both follow these lists. Saving comes before the test for
 * empty tables, so a table with entries is saved even when another one is empty and no bulletin is
 * written.
 */
#include "bulletins/bulletin_writer.h"
#include "bulletins/bulletins.h"
#include "bulletins/index_sort.h"
#include "callerlog/statistics_store.h"
#include "common/process_numbers.h"
#include "platform/bytes.h"

namespace korvex {
namespace {

constexpr int shownLimit = topListShown;
const std::string titleSuffix = " TOP " + std::to_string(topListShown) + " List ";
constexpr const char* heading = "      Uploads                   Downloads                   Files ";

// A table's entry numbers by descending count in positions 1..m, then 15
// positions of entry 0 (no name, count 0) to fill a short column.
SortIndex rank(const TopTable& table) {
    const int m = static_cast<int>(table.entries.size());
    std::vector<std::int32_t> keys(static_cast<std::size_t>(m) + 1, 0);
    for (int k = 1; k <= m; ++k) {
        // Entry numbers start at 1 because 0 stands for "no entry"; entry k is therefore element k
        // - 1 of the table.
        keys[static_cast<std::size_t>(k)] = table.entries[static_cast<std::size_t>(k - 1)].count;
    }
    // With 4 entries, positions 1 to 4 hold the ranking and 5 to 19 hold 0. Position 15 thus
    // exists for a table of any size, and rankLine needs no length test.
    SortIndex index(static_cast<std::size_t>(m + shownLimit) + 1, 0);
    // Filling, sorting and reversing cover only the first m positions; taking in the zeros would
    // mix them with the ranking.
    fillIndex(index, m);
    sortIndexInt(keys, index, m);
    reverseIndex(index, m);
    return index;
}

TopEntry entry(const TopTable& table, int number) {
    return number == 0 ? TopEntry{} : table.entries[static_cast<std::size_t>(number - 1)];
}

// A count with its sign place, cut or filled to the width.
std::string countColumn(std::int32_t count, std::size_t width) {
    // The count is widened to 64 bits before the minus sign, as the lowest 32-bit value has no
    // positive counterpart in 32 bits.
    return fixedWidth((count < 0 ? "-" : " ") + digits(count < 0 ? -static_cast<std::int64_t>(count) : count), width);
}

// Holds references to the tables in the context together with entry numbers that point into them,
// so the tables must not be reordered or shortened while this is in use.
struct RankedTables {
    const TopTable& uploaders;
    const TopTable& downloaders;
    const TopTable& files;
    SortIndex byUploads;
    SortIndex byDownloads;
    SortIndex byFiles;
};

std::string rankLine(const BulletinFile& file, const RankedTables& ranked, int i) {
    auto at = [i](const SortIndex& index) { return index[static_cast<std::size_t>(i)]; };
    TopEntry u = entry(ranked.uploaders, at(ranked.byUploads));
    TopEntry d = entry(ranked.downloaders, at(ranked.byDownloads));
    TopEntry f = entry(ranked.files, at(ranked.byFiles));
    const std::string& counts = file.colour(0);
    // Visible columns: 1 + 20 + 7 + 20 + 7 + 14 + 4 + 2 = 75. The sign place leaves six digits for
    // uploads and downloads and three for files.
    return " " + fixedWidth(u.name, 20) + counts + countColumn(u.count, 7) + file.colour(4) + fixedWidth(d.name, 20) +
           counts + countColumn(d.count, 7) + file.colour(3) + fixedWidth(f.name, 14) + counts +
           countColumn(f.count, 4) + "  ";
}

void saveRanked(RunContext& context, const TopTable& table, const SortIndex& index, const char* fileName) {
    if (table.entries.empty()) return;
    // Skips the unused position 0 and stops before the filling zeros, so order holds just the
    // numbers of real entries, best first.
    std::vector<int> order(index.begin() + 1, index.begin() + 1 + static_cast<std::ptrdiff_t>(table.entries.size()));
    context.trap.step(process::topLists, [&] { saveTopTable(context, table, order, fileName); });
}

}  // namespace

void writeTopLists(RunContext& context) {
    const Statistics& stats = context.stats;
    RankedTables ranked{stats.topUploaders, stats.topDownloaders, stats.topFiles,
                        rank(stats.topUploaders), rank(stats.topDownloaders), rank(stats.topFiles)};
    saveRanked(context, ranked.downloaders, ranked.byDownloads, "KORVEX.DLD");
    saveRanked(context, ranked.uploaders, ranked.byUploads, "KORVEX.UPL");
    saveRanked(context, ranked.files, ranked.byFiles, "KORVEX.FIL");
    if (ranked.uploaders.entries.empty() || ranked.downloaders.entries.empty() || ranked.files.entries.empty()) return;
    writeBulletinPair(context, topListBulletin, [&](BulletinFile& file) {
        writeCentredTitle(file, titleSuffix);
        writeFramedLine(file, heading, file.colour(1), file.colour(3), frameMode::heading);
        for (int i = 1; i <= shownLimit; ++i) {
            writeFramedLine(file, rankLine(file, ranked, i), file.colour(1), file.colour(5), frameMode::body);
        }
        writeClosingLine(file);
    });
}

}  // namespace korvex
