/*
 * Fixes the number under which the matcher reports each text, and works out from a logon or logoff
 * line alone the offsets noted for the scan.
 */
#include "callerlog/log_vocabulary.h"

#include "platform/bytes.h"

namespace korvex::log_vocabulary {

MatchedLog::Notes NoteTexts::notesOn(std::string_view line, std::uint32_t mask) const {
    MatchedLog::Notes notes{notFound, notFound, notFound};
    if ((mask >> eventText(event::logon)) & 1u) {
        auto text = findUpperCased(line, logon);
        notes[textStart] = asNote(text);
        auto first = findUpperCased(line, " AT ", text == std::string_view::npos ? 0 : text);
        std::size_t secondFrom = first == std::string_view::npos ? 0 : first + 1;
        auto second = findUpperCased(line, " AT ", secondFrom);
        // A second " AT " at 40 puts the start at 44; with none it is 3, and an end may still be
        // noted.
        std::size_t start = second == std::string_view::npos ? 3 : second + 4;  // 0-based
        notes[speedStart] = asNote(start);
        // The search begins one past the start, so a blank at the start itself does not end the
        // speed.
        notes[speedEnd] = asNote(line.find(' ', start + 1));
    } else {
        notes[textStart] = asNote(findUpperCased(line, logoff));
    }
    return notes;
}

std::vector<LineMatcher::Text> vocabularyTexts(const Config& config, bool withTallyItems) {
    // Sized to 14 up front: events fill 0 to 11, star rows 12 and 13, so tally item i, appended
    // later, gets number 14 + i.
    std::vector<LineMatcher::Text> texts(firstTallyText);
    for (int k = event::logon; k <= event::last; ++k) {
        texts[eventText(k)] = {config.eventTexts[static_cast<std::size_t>(k)], true};
    }
    texts[openStars] = {std::string(14, '*'), false};
    texts[separatorStars] = {std::string(16, '*'), false};
    if (withTallyItems) {
        for (const auto& item : config.tallyItems) texts.push_back({item, false});
    }
    return texts;
}

}  // namespace korvex::log_vocabulary
