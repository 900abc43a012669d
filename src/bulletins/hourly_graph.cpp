/*
 * Draws the share of logons per hour as a bar chart of 24 columns and 10 rows, one row for each
 * percent. The hourly counts are saved first; then writeGraph runs once per pass and builds each
 * row from the top down, cell by cell.
 */
#include "bulletins/bulletin_writer.h"
#include "bulletins/bulletins.h"
#include "callerlog/statistics_store.h"
#include "common/process_numbers.h"
#include "platform/bytes.h"

namespace korvex {
namespace {

constexpr int rows = hourlyGraphRows;
constexpr int hours = 24;
constexpr int mailRunTopRows = 8;  // rows 10 to 3 spell the words
constexpr const char* titleSuffix = " Hourly Usage Graph ";
constexpr const char* mailRunWords = "Mail Run";
constexpr const char* hourLine = "  00 01 02 03 04 05 06 07 08 09 10 11 12 13 14 15 16 17 18 19 20 21 22 23  ";

const std::string fullBlock = std::string(2, static_cast<char>(0xDB)) + " ";
const std::string halfBlock = std::string(2, static_cast<char>(0xDC)) + " ";

// Percentage of all counted logons, in 4-byte floating point.
float share(const Statistics& stats, int hour) {
    return static_cast<float>(stats.hourly[static_cast<std::size_t>(hour)]) /
           static_cast<float>(stats.hourlyTotal) * 100.0f;
}

std::string cell(const BulletinFile& file, int hour, int row) {
    // Row 10 takes letter 0 and row 3 letter 7, so the words read downwards and hide the bar
    // there; rows 2 and 1 still show it.
    if (hour == file.context.options.mailRunHour && row > rows - mailRunTopRows) {
        return file.colour(0) + " " + mailRunWords[rows - row] + " " + file.colour(4);
    }
    // With no logons counted, 0 / 0 gives NaN, both comparisons fail and the cell stays blank.
    float percent = share(file.context.stats, hour);
    // At 6.4 percent rows 1 to 6 are full and row 7 is half; from 10 percent on the column is
    // full.
    if (percent >= static_cast<float>(row)) return fullBlock;
    if (percent > static_cast<float>(row - 1) && percent > 0.0f) return halfBlock;
    return "   ";
}

std::string chartLine(const BulletinFile& file, int row) {
    std::string line = "  ";
    // 2 blanks, 24 cells of 3 columns and 1 blank make the 75 a body line needs.
    for (int hour = 0; hour < hours; ++hour) line += cell(file, hour, row);
    return line + " ";
}

void writeGraph(BulletinFile& file) {
    writeCentredTitle(file, titleSuffix);
    for (int row = rows; row >= 1; --row) {
        writeFramedLine(file, chartLine(file, row), file.colour(1), file.colour(4), frameMode::body);
    }
    writeFramedLine(file, hourLine, file.colour(1), file.colour(0), frameMode::body);
    writeClosingLine(file);
}

}  // namespace

void writeHourlyGraph(RunContext& context) {
    context.trap.step(process::endOfRun, [&] { saveHourlyCounts(context); });
    writeBulletinPair(context, hourlyGraphBulletin, writeGraph);
}

}  // namespace korvex
