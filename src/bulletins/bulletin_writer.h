#pragma once
// The bulletin pair: every bulletin is written as an ANSI ".ANS" file and a
// plain ".BBS" file in DISPLAY\. The ANSI pass runs first; after it the colour
// sequences of the bulletin's set are emptied for the rest of the run, so the
// plain pass writes the same lines without them. Head and tail texts stay.
#include <functional>
#include <string>
#include <string_view>

#include "common/process_numbers.h"
#include "common/run_context.h"

namespace korvex {

enum class Pass { ansi = 1, plain = 2 };

struct Bulletin {
    int number;       // bulletinFiles[number] and colour set number
    int process;      // error-trap process of its steps
    FileLabel label;  // error-trap label that receives the base name
};

inline constexpr Bulletin lastCallersBulletin{1, process::lastCallers, FileLabel::second};
inline constexpr Bulletin activityTallyBulletin{2, process::activityTally, FileLabel::second};
inline constexpr Bulletin newCallersBulletin{3, process::newCallers, FileLabel::first};
inline constexpr Bulletin topListBulletin{4, process::topLists, FileLabel::first};
inline constexpr Bulletin hourlyGraphBulletin{5, process::endOfRun, FileLabel::first};

// The file of the bulletin that is being written, and its pass.
struct BulletinFile {
    RunContext& context;
    OutFile& out;
    Pass pass;
    const ColourSet& colours;
    const std::string& colour(int slot) const { return colours[static_cast<std::size_t>(slot)]; }
    void line(std::string_view text) { out.writeLine(text); }
};

using BulletinBody = std::function<void(BulletinFile&)>;

// Both passes: each file rewritten whole with the head text, the body and the
// tail text; then slots 0 to 6 of the set are emptied.
void writeBulletinPair(RunContext& context, const Bulletin& bulletin, const BulletinBody& body);

inline constexpr int framedWidth = 75;

namespace frameMode {
inline constexpr int title = 1;
inline constexpr int heading = 2;
inline constexpr int body = 3;
inline constexpr int closingAnsi = 4;
inline constexpr int closingPlain = 5;
}  // namespace frameMode

// One to three lines of the double-line frame (process 14). Mode 1 title,
// 2 heading, 3 body line (75 visible characters supplied), 4 and 5 the signed
// closing line of the ANSI and the plain file. Other modes write nothing.
void writeFramedLine(BulletinFile& file, std::string_view text, std::string_view frameColour,
                     std::string_view textColour, int mode);

// bbsName + suffix centred in the frame's width, written as the title line
// (frame colour slot 1, text colour slot 2).
void writeCentredTitle(BulletinFile& file, std::string_view suffix);
// The closing line of the pass, frame colour slot 1.
void writeClosingLine(BulletinFile& file);

// Pad spaces on each side of a centred title: half of what the width leaves,
// none when the title is as wide or wider.
std::size_t centringPad(std::size_t titleLength, std::size_t width);

}  // namespace korvex
