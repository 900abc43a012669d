/*
 * Turns the events found in the caller log into rows of the caller table and into statistics.
 * logonLine closes the previous call, takes the next row and opens a call; callEvent then updates
 * that row until logoff or closeCall ends it. The rows are used in a circle, with rowPointer on
 * the current one. Positions inside a line come from notes_, which must belong to the text being
 * cut. Counts that could pass their limit go through steps of the error trap.
 */
#include "callerlog/call_tracker.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <limits>

#include "callerlog/user_lookups.h"
#include "common/caller_text.h"
#include "common/process_numbers.h"
#include "platform/bytes.h"

namespace korvex {

using namespace log_vocabulary;

namespace {

constexpr int nonLettersRejected = 4;
constexpr std::size_t consoleNameWidth = 21;

void addOneTo(std::int32_t& counter) {
    if (counter == std::numeric_limits<std::int32_t>::max()) fail(situation::overflow, "counter");
    ++counter;
}

bool allDigits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Fields the scan writes hold digits, the check mark or nothing; others are
// read the general way.
std::int64_t countOf(std::string_view countField) {
    // The test for the check mark comes first because a menu event leaves that mark in a field
    // that has no count yet.
    if (countField.empty() || countField == std::string_view(&checkMark, 1)) return 0;
    std::int64_t value = 0;
    // At most 17 digits always fit in 64 bits, so from_chars cannot run out of range here.
    if (allDigits(countField) && countField.size() < 18) {
        std::from_chars(countField.data(), countField.data() + countField.size(), value);
        return value;
    }
    return fieldCount(countField);
}

void incrementField(std::string& countField) {
    // An empty field or a check mark becomes 1; a count without leading
    // zeros whose last digit is below 9 only needs that digit raised.
    if (countField.empty() || (countField.size() == 1 && countField[0] == checkMark)) {
        countField.assign(1, '1');
        return;
    }
    // "17" becomes "18" in place. "19" would need a carry and "007" has leading zeros, so both
    // take the way below and become "20" and "8".
    if (countField.size() < 18 && !countField.starts_with('0') && allDigits(countField) && countField.back() != '9') {
        ++countField.back();
        return;
    }
    char text[24];
    auto end = std::to_chars(text, text + sizeof text, countOf(countField) + 1).ptr;
    // to_chars writes no terminating zero, so the end pointer marks the length.
    countField.assign(text, end);
}

// The logon hour: the number in characters 10 and 11 of the stamp.
std::int64_t logonHour(const std::string& stamp) {
    // The start is held to the stamp's size because substr throws when it begins past the end; a
    // short stamp gives an empty hour.
    std::string_view hour = std::string_view(stamp).substr(std::min<std::size_t>(9, stamp.size()), 2);
    if (hour.size() == 2 && allDigits(hour)) return (hour[0] - '0') * 10 + (hour[1] - '0');
    return static_cast<std::int64_t>(basicVal(hour));
}

// A logon name is refused when it is empty or holds four or more characters
// below "A" or above "z".
bool refusedName(std::string_view name) {
    int nonLetters = 0;
    for (char c : name) {
        auto byte = static_cast<unsigned char>(c);
        // Blanks, digits, dots and hyphens all count as non-letters: "A B C D" has three and
        // passes, "A B C D E" has four and is refused.
        if (byte < 'A' || byte > 'z') ++nonLetters;
    }
    return name.empty() || nonLetters >= nonLettersRejected;
}

}  // namespace

MatchedLog::NoteTaker CallTracker::noteTaker() const {
    // The callable holds its own copy of noteTexts_ instead of a pointer to the tracker.
    return {notedMask, [texts = noteTexts_](std::string_view line, std::uint32_t mask) {
                return texts.notesOn(line, mask);
            }};
}

void CallTracker::closeCall() {
    if (callers_.callOpen) {
        // A call still open after fewer than two lines gives its row back: the pointer steps back
        // one, from 1 round to the last row, and the next accepted logon clears and reuses that
        // row. A longer call keeps its row, with dots in place of a missing logoff time.
        if (callers_.callLineCount >= 2) {
            std::string& logoff = row()[field::logoffTime];
            if (logoff.empty()) logoff = ".....";
            show("Logged off at ", logoff);
        } else {
            callers_.rowPointer = callers_.rowPointer == 1 ? callerRows : callers_.rowPointer - 1;
        }
    }
    callers_.callOpen = false;
    callers_.callLineCount = 0;
}

void CallTracker::logonLine(std::string_view text) {
    closeCall();
    std::size_t at = position((*notes_)[textStart]);
    std::string_view logonName = text.substr(0, at);
    // Both ways of dropping a logon return before the row pointer moves, so they use up no row.
    // closeCall has already run by then, so no call is open afterwards.
    if (refusedName(logonName)) {
        context_.state.skippedLogons.note(std::string(logonName));
        return;
    }
    std::string lookedUp;
    if (context_.options.useUserFileNames) {
        lookedUp = nameLookup(context_, std::string(logonName));
        if (lookedUp.empty()) return;
    }
    std::string_view name = context_.options.useUserFileNames ? std::string_view(lookedUp) : logonName;
    if (++callers_.rowPointer > callerRows) {
        callers_.rowPointer = 1;
        callers_.wrapped = true;
    }
    CallerRecord& caller = row();
    for (auto& value : caller) value.clear();
    caller[field::name].assign(name);
    // The stamp is the 14 characters that begin 13 after the noted logon text. The limit on the
    // start keeps substr from throwing on a line that was cut short.
    caller[field::logonStamp].assign(text.substr(std::min(at + 13, text.size()), 14));
    // The speed has a step of its own, after name and stamp are stored; if it fails, the speed
    // field stays empty from the clearing above.
    context_.trap.step(process::scan, [&] {
        std::size_t start = (*notes_)[speedStart];
        std::size_t end = position((*notes_)[speedEnd]);
        if (end == std::string_view::npos) fail(situation::illegalFunctionCall, "speed without a blank after it");
        caller[field::speed].assign(text.substr(start, end - start));
    });
    const std::string& stamp = caller[field::logonStamp];
    // Only the first accepted logon sets the date, as month and day: "03-15-95 14:27" gives
    // "03-15".
    if (context_.stats.tallyDate.empty()) context_.stats.tallyDate = stamp.substr(0, 2) + "-" + mid(stamp, 4, 2);
    if (incremental_) show(fixedWidth(name, consoleNameWidth), " Logged on at ", stamp, " ", caller[field::speed]);
    if (counting_) countLogonHour(stamp);
    callers_.callOpen = true;
    callers_.callLineCount = 0;
    // The row now holds the name from the lookup, so the name as the log writes it has to be kept
    // separately.
    if (context_.options.useUserFileNames) loggedOnAs_.assign(logonName);
}

void CallTracker::countLogonHour(const std::string& stamp) {
    Statistics& stats = context_.stats;
    std::int64_t hour = logonHour(stamp);
    context_.trap.step(process::hourlyCounting, [&] {
        if (hour < 0 || hour > 24) fail(situation::subscriptOutOfRange, "logon hour");
        // Hours 0 to 23 raise their own count; hour 24 passes the range test but raises only the
        // total below.
        if (hour < 24) addOneTo(stats.hourly[static_cast<std::size_t>(hour)]);
    });
    context_.trap.step(process::hourlyCounting, [&] { addOneTo(stats.hourlyTotal); });
}

// Searches the line again without the caller's name, so that words within the name are not taken
// for events. The line must be at least as long as the name, or substr throws. Updates facts_ and,
// through the reference, the caller's tallyItems; the returned text is the one to search from then
// on.
std::string_view CallTracker::withoutCallerName(std::string_view text, std::span<const std::uint32_t>& tallyItems) {
    std::string_view loggedOnAs = loggedOnAsName();
    // A plain logoff line, whose logoff text comes after the name, holds
    // no event in the name.
    bool onlyLogoff = (facts_.texts & eventsFromDownload) == (1u << eventText(event::logoff));
    if (onlyLogoff && position((*notes_)[textStart]) >= loggedOnAs.size()) return text;
    // The items are copied before the matcher runs again and the caller's span is pointed at the
    // copy, so the tally of the whole line does not depend on what the new match does with its
    // storage.
    keptTallyItems_.assign(tallyItems.begin(), tallyItems.end());
    tallyItems = keptTallyItems_;
    std::string_view rest = text.substr(loggedOnAs.size());
    LineMatcher::Found found = matcher_.match(rest);
    facts_.texts = found.mask;
    if ((found.mask & notedMask) != 0) {
        // Positions noted for the whole line would be off by the length of the name, so notes_
        // moves to notes made on the shortened text.
        ownNotes_ = noteTexts_.notesOn(rest, found.mask);
        notes_ = &ownNotes_;
    }
    return rest;
}

void CallTracker::callEvent(int number, std::string_view text, std::string_view searched) {
    CallerRecord& caller = row();
    switch (number) {
        case event::download:
            incrementField(caller[field::downloads]);
            if (recordingDownloads_) hand(hooks_.download, text);
            break;
        case event::fileMenu:
            // The mark is set only in an empty field, so opening the menu never overwrites a
            // count. A later download turns the mark into 1.
            if (caller[field::downloads].empty()) caller[field::downloads].assign(1, checkMark);
            break;
        case event::upload:
            incrementField(caller[field::uploads]);
            if (counting_) hand(hooks_.upload, text);
            break;
        case event::message:
            incrementField(caller[field::messages]);
            break;
        case event::messageMenu:
            if (caller[field::messages].empty()) caller[field::messages].assign(1, checkMark);
            break;
        case event::logoff:
            // Gets the searched text and not the whole line, because logoff cuts at a position
            // from notes_, which may refer to the text without the name.
            logoff(searched);
            break;
        case event::newUser:
            caller[field::newUser].assign(1, checkMark);
            if (counting_) recordNewCaller(context_);
            break;
        case event::carrier:
            if (incremental_) {
                context_.console.line("Dropped carrier found!");
                context_.state.droppedCarrierSeen = true;
            }
            break;
        default:
            // Custom events follow each other as their fields do: custom1 marks event1, the next
            // number marks the next field.
            caller[static_cast<std::size_t>(field::event1 + number - event::custom1)].assign(1, checkMark);
            break;
    }
}

void CallTracker::logoff(std::string_view text) {
    std::size_t at = position((*notes_)[textStart]);
    std::string& time = row()[field::logoffTime];
    time.assign(text.substr(std::min(at + 23, text.size()), 5));
    // With the call closed here, the next closeCall leaves the row alone, even if the call had
    // fewer than two lines.
    callers_.callOpen = false;
    show("Logged off at ", time);
}

void CallTracker::hand(const std::function<void(RunContext&, std::string_view)>& hook, std::string_view text) {
    // Calling an empty std::function would throw, so a hook that is not set is skipped.
    if (!hook) return;
    context_.trap.step(process::scan, [&] { hook(context_, text); });
}

// Where no count can fail, each is one step more, without a step of the
// error trap each: while the counts made stay within the room the largest
// count left at the last look, none can pass the limit.
void CallTracker::countTallyItems(std::span<const std::uint32_t> tallyItems) {
    if (tallyItems.empty()) return;
    auto& counts = context_.stats.tallyCounts;
    auto needed = static_cast<std::int64_t>(tallyItems.size());
    // The room is worked out again only when it runs short, which saves a search for the largest
    // count on each line. With a largest count of 2147483640 the room is 7; a line with 3 items
    // leaves 4.
    if (tallyRoom_ < needed) tallyRoom_ = roomForTallyCounts();
    if (tallyRoom_ >= needed) {
        // Each item is charged in full, as if all of them raised the largest count, so the room
        // can be too small but never too large for the counts made here.
        tallyRoom_ -= needed;
        // The index needs no test: room is granted only when there is a count for each configured
        // tally item.
        for (std::uint32_t text : tallyItems) ++counts[text - firstTallyText];
        context_.stats.tallyChanged = true;
        return;
    }
    // Near the limit, or with too few counts, each item is tested in a step of its own, so a
    // failure is tied to that one item.
    for (std::uint32_t text : tallyItems) {
        std::size_t item = text - firstTallyText;
        context_.trap.step(process::scan, [&] {
            if (item >= counts.size()) fail(situation::subscriptOutOfRange, "tally count");
            addOneTo(counts[item]);
        });
        context_.stats.tallyChanged = true;
    }
}

// Counts that can be made before the largest count reaches the limit; none
// where a tally item has no count.
std::int64_t CallTracker::roomForTallyCounts() const {
    const auto& counts = context_.stats.tallyCounts;
    if (counts.size() < context_.config.tallyItems.size()) return 0;
    std::int32_t largest = counts.empty() ? 0 : *std::max_element(counts.begin(), counts.end());
    // The subtraction is done in 64 bits, so a negative largest count cannot overflow it.
    return std::numeric_limits<std::int32_t>::max() - std::int64_t{largest};
}

}  // namespace korvex
