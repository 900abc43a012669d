/*
 * Writes the tally bulletin, a centred title and a boxed heading over the tally items set two to a
 * line, and then saves the counts. writeTally goes as a callback to writeBulletinPair and builds
 * its lines by the pass of the file it is given, so one layout serves plain and ANSI text. Item
 * texts come from the configuration and counts from the statistics, matched by position.
 */
#include "bulletins/bulletin_writer.h"
#include "bulletins/bulletins.h"
#include "callerlog/statistics_store.h"
#include "common/process_numbers.h"
#include "platform/bytes.h"

namespace korvex {
namespace {

constexpr std::size_t titleWidth = 75;
constexpr std::size_t itemWidth = 29;
constexpr std::size_t countWidth = 4;
// Inner width of each half of the box. columnHeading must be exactly this long, or the heading's
// verticals leave the corners of the box edges.
constexpr std::size_t columnWidth = 35;
constexpr int itemColours = 5;
constexpr const char* columnHeading = "       BBS Activity          Tally ";

constexpr char horizontal = static_cast<char>(0xC4);
constexpr char vertical = static_cast<char>(0xB3);

// Colour sequences of the ANSI file only.
struct TallyColours {
    std::string white;
    std::string red;
    std::string magenta;
    std::string reset;
};

// The plain pass gets empty strings, so the line builders can add colours without asking for the
// pass. The 0 in red also clears the bold that white sets, and reset ends by moving the cursor
// back to the first column.
TallyColours tallyColours(Pass pass) {
    if (pass == Pass::plain) return {};
    const std::string e(1, esc);
    return {e + "[1;37m", e + "[0;31m", e + "[35m", e + "[0;40;32m" + e + "[0m" + e + "[255D"};
}

std::string boxEdge(const BulletinFile& file, char left, char middle, char right) {
    std::string rule = repeat(horizontal, columnWidth);
    return file.colour(1) + " " + left + rule + middle + rule + right;
}

std::string boxHeading(const BulletinFile& file, const TallyColours& colours) {
    std::string column = colours.white + columnHeading + file.colour(1) + vertical;
    return file.colour(1) + " " + vertical + column + column;
}

std::string title(const BulletinFile& file) {
    const RunContext& context = file.context;
    std::string text = context.config.bbsName + " - Tally " + context.stats.tallyDate.substr(0, 5) + " to " +
                       file.context.clock.date().substr(0, 5);
    std::string pad(centringPad(text.size(), titleWidth), ' ');
    return file.colour(3) + pad + text + pad;
}

// Item k (1-based): its colour, text and count.
std::string item(const BulletinFile& file, const TallyColours& colours, std::size_t k) {
    const auto& counts = file.context.stats.tallyCounts;
    // There may be fewer counts than items; an item without one shows 0.
    std::int32_t count = k <= counts.size() ? counts[k - 1] : 0;
    // The colours go round in fives: item 5 has colour 5 and item 6 colour 1 again.
    return file.colour(static_cast<int>((k - 1) % itemColours) + 1) +
           fixedWidth(file.context.config.tallyItems[k - 1], itemWidth) + colours.white +
           fixedWidth(digits(count), countWidth);
}

// The first item takes 3 + 29 + 4 = 36 columns and a blank, which puts the vertical in column 38,
// under the middle joint of the box (1 + 1 + 35 columns before it).
std::string itemLine(const BulletinFile& file, const TallyColours& colours, std::size_t k) {
    const auto& items = file.context.config.tallyItems;
    std::string line = "   " + item(file, colours, k) + colours.red + " " + vertical + " ";
    // items is 0-based, so items[k] is item k + 1. The right half stays blank when the list ends
    // at an odd item or the next text is empty.
    if (k < items.size() && !items[k].empty()) line += item(file, colours, k + 1);
    return line;
}

std::string closingLine(const BulletinFile& file, const TallyColours& colours) {
    if (file.pass == Pass::plain) {
        return " " + repeat(horizontal, 52) + "Ascii" + horizontal + "by" + horizontal + "QZ" +
               repeat(horizontal, 10);
    }
    const std::string& box = file.colour(1);
    return box + " " + repeat(horizontal, 52) + colours.magenta + "Ansi" + box + horizontal + colours.magenta +
           "by" + box + horizontal + colours.magenta + "QZ" + box + repeat(horizontal, 9) + colours.reset;
}

void writeTally(BulletinFile& file) {
    TallyColours colours = tallyColours(file.pass);
    file.line(title(file));
    file.line(boxEdge(file, static_cast<char>(0xDA), static_cast<char>(0xC2), static_cast<char>(0xBF)));
    file.line(boxHeading(file, colours));
    file.line(boxEdge(file, static_cast<char>(0xC0), static_cast<char>(0xC1), static_cast<char>(0xD9)));
    for (std::size_t k = 1; k <= file.context.config.tallyItems.size(); k += 2) file.line(itemLine(file, colours, k));
    file.line(closingLine(file, colours));
}

}  // namespace

void writeActivityTally(RunContext& context) {
    writeBulletinPair(context, activityTallyBulletin, writeTally);
    // The save is a trapped step of its own, after both bulletins.
    context.trap.step(process::activityTally, [&] { saveTallyCounts(context); });
}

}  // namespace korvex
