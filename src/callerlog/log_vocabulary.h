#pragma once
// The caller log's vocabulary as the scan matches it: the event numbers of
// KORVEX.CFG's event texts, the numbers of the matcher's texts (the events,
// the two star rows, the tally items), and the notes taken on logon and
// logoff lines: where the logon or logoff text starts, where the connect
// speed lies.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "callerlog/line_matcher.h"
#include "callerlog/log_lines.h"
#include "common/run_context.h"

namespace korvex::log_vocabulary {

// Event numbers of eventTexts.
namespace event {
inline constexpr int logon = 1;
inline constexpr int download = 2;
inline constexpr int fileMenu = 3;
inline constexpr int upload = 4;
inline constexpr int message = 5;
inline constexpr int messageMenu = 6;
inline constexpr int logoff = 7;
inline constexpr int newUser = 8;
inline constexpr int carrier = 9;
inline constexpr int custom1 = 10;
inline constexpr int last = 12;
inline constexpr int lastExclusive = 8;  // events 2 to 8 end the tests of a line
}  // namespace event

// Numbers of the matcher's texts: event k is text k - 1, then the two star
// rows, then the tally items.
inline constexpr std::uint32_t eventText(int number) { return static_cast<std::uint32_t>(number - 1); }
inline constexpr std::uint32_t openStars = 12;       // 14 stars: not a call line
inline constexpr std::uint32_t separatorStars = 13;  // 16 stars: a separator
inline constexpr std::uint32_t firstTallyText = 14;
// The bits of events 2 to 12.
inline constexpr std::uint32_t eventsFromDownload = ((1u << 12) - 1) & ~(1u << eventText(1));
// The lines the scan takes notes on: logons and logoffs.
inline constexpr std::uint32_t notedMask = (1u << eventText(event::logon)) | (1u << eventText(event::logoff));

// What the matcher found on one line.
struct LineFacts {
    std::uint32_t texts = 0;  // bit n: text n (events and star rows)
    char first = '\0';        // the line's first byte
    bool has(std::uint32_t number) const { return (texts >> number) & 1u; }
};

// What the scan needs of a logon or logoff line, worked out from the line
// alone (on the worker threads, as a rule): where the logon text starts (the
// logoff text on a logoff line), and where the connect speed starts and ends.
// The speed is the word after the second " AT " from the logon text on (found
// in the upper-cased line), up to the next blank, so that an " at " in the
// caller's name is not taken for it; without a blank after it the speed
// cannot be cut out.
inline constexpr std::uint32_t notFound = 0xFFFFFFFFu;
enum Note { textStart, speedStart, speedEnd };

inline std::uint32_t asNote(std::size_t position) {
    return position == std::string_view::npos ? notFound : static_cast<std::uint32_t>(position);
}
inline std::size_t position(std::uint32_t note) { return note == notFound ? std::string_view::npos : note; }

struct NoteTexts {
    std::string logon;
    std::string logoff;

    // The notes on a line in which the matcher found the texts of mask.
    MatchedLog::Notes notesOn(std::string_view line, std::uint32_t mask) const;
};

// The matcher's texts: the events, the star rows, and the tally items when
// they are counted.
std::vector<LineMatcher::Text> vocabularyTexts(const Config& config, bool withTallyItems);

}  // namespace korvex::log_vocabulary
