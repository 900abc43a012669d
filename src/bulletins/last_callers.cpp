/*
 * Picks the latest callers to show, saves them and writes them as a framed table. rowsByLogon
 * sorts the filled rows of the caller table by logon time, showableRows filters that order down to
 * the rows to show, and the resulting row numbers go both to saveWorkFile and to the bulletin
 * body. The selection is made once, before the two passes, so both files list the same callers.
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

constexpr std::size_t shownLimit = lastCallersShown;
const std::string titleSuffix = " Last " + std::to_string(lastCallersShown) + " Callers ";
constexpr const char* headingStart = " CALLER                Date/Time On   Off  Baud  Up  Dn  Msg ";
constexpr const char* localLogonSpeed = "0";
constexpr const char* localSpeedShown = "Local";

// Month, day, hour and minute of the logon stamp as one number, in steps of
// ten minutes; the year plays no part.
float logonKey(const std::string& stamp) {
    // The stamp "03-15-95 14:27" gives "03151427", the number 3151427 and, after the integer
    // division by 10, the key 315142. Logons at 14:20 and 14:29 thus share a key.
    std::string text = mid(stamp, 1, 2) + mid(stamp, 4, 2) + mid(stamp, 10, 2) + mid(stamp, 13, 2);
    double whole = std::nearbyint(basicVal(text));
    // Written as a negated "<=" so that NaN fails too. The test must precede the cast, which is
    // undefined for values outside the 32-bit range.
    if (!(std::fabs(whole) <= 2147483647.0)) fail(situation::overflow, "logon stamp " + stamp);
    // The largest key of a real date, 1231235, is below 2^24, so a float holds it exactly.
    return static_cast<float>(static_cast<std::int32_t>(whole) / 10);
}

// Rows 1..n, newest logon first.
SortIndex rowsByLogon(RunContext& context, int n) {
    // Element 0 is unused, as the index sort counts from 1. A key that is never assigned stays 0,
    // which puts its row behind those with a valid stamp.
    std::vector<float> keys(static_cast<std::size_t>(n) + 1, 0.0f);
    for (int row = 1; row <= n; ++row) {
        context.trap.step(process::lastCallers, [&] {
            keys[static_cast<std::size_t>(row)] =
                logonKey(context.callers.rows[static_cast<std::size_t>(row)][field::logonStamp]);
        });
    }
    SortIndex index(static_cast<std::size_t>(n) + 1, 0);
    fillIndex(index, n);
    sortIndexSingle(keys, index, n);
    // The sort is ascending, so the reversal brings the newest logon to the front; it also
    // reverses the order of equal keys.
    reverseIndex(index, n);
    return index;
}

// An entry matches anywhere inside the name. Only the name is put in upper case here, so an entry
// has to be in upper case already to match.
bool excluded(const RunContext& context, const std::string& name) {
    std::string upperName = upper(name);
    for (const std::string& entry : context.lists.exclusionList) {
        if (contains(upperName, entry)) return true;
    }
    return false;
}

// The first 15 rows that may be shown, in index order. A local logon that is
// shown gets the speed "Local" in the caller table.
std::vector<int> showableRows(RunContext& context, const SortIndex& index, int n) {
    std::vector<int> shown;
    for (int i = 1; i <= n; ++i) {
        int row = index[static_cast<std::size_t>(i)];
        // A reference, not a copy: the speed set below goes into the shared table, where
        // callerLine reads it later.
        CallerRecord& record = context.callers.rows[static_cast<std::size_t>(row)];
        if (record[field::name].empty() || excluded(context, record[field::name])) continue;
        if (record[field::speed] == localLogonSpeed) {
            if (!context.options.listLocalLogons) continue;
            record[field::speed] = localSpeedShown;
        }
        // The limit is tested after the filters, so excluded callers, rows without a name and
        // unlisted local logons take none of the 15 places.
        if (shown.size() == shownLimit) break;
        shown.push_back(row);
    }
    return shown;
}

std::string heading(const RunContext& context) {
    const auto& labels = context.config.customEventLabels;
    return headingStart + labels[1] + " " + labels[2] + " " + labels[3] + " Nu";
}

// Slot 0 for a count above 0, nothing otherwise.
std::string highlight(const BulletinFile& file, const std::string& count) {
    return basicVal(count) > 0 ? file.colour(0) : std::string();
}

// The fields of a caller record in their shown form; the connect speed is
// cut to its column.
std::string callerLine(const BulletinFile& file, const CallerRecord& stored) {
    // The conversion works on a copy, so the table keeps the stored texts and the second pass
    // converts the same input again.
    CallerRecord record;
    std::transform(stored.begin(), stored.end(), record.begin(),
                   [](const std::string& text) { return callerText(text); });
    const std::string& counts = file.colour(3);
    // With a 14-character stamp and a 5-character logoff time the visible columns add up to 75: 1
    // + 20 + 1 + 14 + 1 + 5 + 1 + 7, then six fields of 4 and one of 1. Writing counts again after
    // each number ends its highlight.
    return " " + fixedWidth(record[field::name], 20) + " " + file.colour(5) + record[field::logonStamp] + "-" +
           record[field::logoffTime] + " " + file.colour(6) + fixedWidth(record[field::speed], 7) + counts +
           highlight(file, record[field::uploads]) + padRight(record[field::uploads], 4) + counts +
           highlight(file, record[field::downloads]) + padRight(record[field::downloads], 4) + counts +
           highlight(file, record[field::messages]) + padRight(record[field::messages], 4) + counts +
           padRight(record[field::event1], 4) + padRight(record[field::event2], 4) +
           padRight(record[field::event3], 4) + padRight(record[field::newUser], 1);
}

}  // namespace

void writeLastCallers(RunContext& context) {
    int n = context.callers.filledRows();
    SortIndex index = rowsByLogon(context, n);
    std::vector<int> shown = showableRows(context, index, n);
    context.trap.step(process::lastCallers, [&] { saveWorkFile(context, shown); });
    writeBulletinPair(context, lastCallersBulletin, [&](BulletinFile& file) {
        writeCentredTitle(file, titleSuffix);
        writeFramedLine(file, heading(context), file.colour(1), file.colour(3), frameMode::heading);
        for (int row : shown) {
            writeFramedLine(file, callerLine(file, context.callers.rows[static_cast<std::size_t>(row)]),
                            file.colour(1), file.colour(4), frameMode::body);
        }
        writeClosingLine(file);
    });
}

}  // namespace korvex
