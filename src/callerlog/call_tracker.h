#pragma once
// The call-state machine of the scan: each caller-log line, taken in log
// order with what the matcher found in it, opens, counts or closes a call in
// the caller table, counts the logon hours and the tally items, and hands
// downloads and uploads to the scan's hooks.
#include <bit>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "callerlog/line_matcher.h"
#include "callerlog/log_lines.h"
#include "callerlog/log_vocabulary.h"
#include "callerlog/scan.h"
#include "common/caller_text.h"
#include "common/run_context.h"
#include "platform/bytes.h"

namespace korvex {

class CallTracker {
public:
    CallTracker(RunContext& context, const ScanHooks& hooks)
        : context_(context),
          hooks_(hooks),
          callers_(context.callers),
          incremental_(context.state.incremental()),
          counting_(incremental_ || context.state.freshStart),
          recordingDownloads_(incremental_ || context.options.forceDownloadRecording || context.state.freshStart),
          tallying_(counting_ && !context.config.tallyItems.empty()),
          matcher_(log_vocabulary::vocabularyTexts(context.config, tallying_), log_vocabulary::firstTallyText),
          noteTexts_{context.config.eventTexts[log_vocabulary::event::logon],
                     context.config.eventTexts[log_vocabulary::event::logoff]} {}

    // One line with what the matcher found in it, its first byte, and its
    // notes when the workers took them. Taken for every line with a text
    // found in it: kept here, to be built into the scan loop.
    void line(std::string_view text, const LineMatcher::Found& found, char first, const MatchedLog::Notes* notes) {
        using namespace log_vocabulary;
        facts_.texts = found.mask;
        facts_.first = first;
        if (notes == nullptr && (found.mask & notedMask) != 0) ownNotes_ = noteTexts_.notesOn(text, found.mask);
        notes_ = notes != nullptr ? notes : &ownNotes_;
        bool logon = facts_.has(eventText(event::logon));
        std::span<const std::uint32_t> tallyItems = found.others;
        if (callers_.callOpen && !facts_.has(openStars) && !logon) {
            callLine(text, tallyItems);
        } else if (logon) {
            logonLine(text);
        } else if (facts_.has(separatorStars)) {
            closeCall();
        }
        if (callers_.callOpen && tallying_ && !tallyItems.empty()) countTallyItems(tallyItems);
    }

    // Lines in a row in which the matcher found no event text and no star
    // row: within a call each only counts as one of the call's lines, with
    // the tally items it holds (given for all of them, in their order). Most
    // lines are such lines: the workers hand them on in runs.
    void linesWithoutEvents(std::size_t lines, std::span<const std::uint32_t> tallyItems) {
        if (!callers_.callOpen) return;
        facts_.texts = 0;
        callers_.callLineCount += static_cast<int>(lines);
        if (tallying_ && !tallyItems.empty()) countTallyItems(tallyItems);
    }

    LineMatcher& matcher() { return matcher_; }

    // The lines the workers take notes on, and how.
    MatchedLog::NoteTaker noteTaker() const;

private:

    CallerRecord& row() { return callers_.current(); }

    // The name before the logon text of the open call: the row's own name
    // unless "/R" replaced it.
    std::string_view loggedOnAsName() {
        return context_.options.useUserFileNames ? std::string_view(loggedOnAs_) : std::string_view(row()[field::name]);
    }

    // Console lines of logons and logoffs, in incremental runs only; the
    // text is put together only then.
    template <class... Parts>
    void show(const Parts&... parts) {
        if (!incremental_) return;
        shown_.clear();
        (shown_.append(parts), ...);
        makeCallerText(shown_);
        context_.console.line(shown_);
    }

    // A call with fewer than two lines after its logon is dropped; the row
    // pointer steps back and the row is used again by the next call.
    void closeCall();

    void logonLine(std::string_view text);

    // Hours 24 and above are not counted per hour; above 24 that is an error.
    void countLogonHour(const std::string& stamp);

    // Every line of an open call is counted here, whatever it holds.
    void callLine(std::string_view text, std::span<const std::uint32_t>& tallyItems) {
        ++callers_.callLineCount;
        if ((facts_.texts & log_vocabulary::eventsFromDownload) != 0) callEvents(text, tallyItems);
    }

    // The events a call line holds, in their order: built into the scan
    // loop, as most call lines hold one.
    void callEvents(std::string_view text, std::span<const std::uint32_t>& tallyItems) {
        using namespace log_vocabulary;
        std::string_view searched = beginsWithCallerName(text) ? withoutCallerName(text, tallyItems) : text;
        std::uint32_t events = facts_.texts & eventsFromDownload;
        while (events != 0) {
            int k = std::countr_zero(events) + 1;
            events &= events - 1;
            callEvent(k, text, searched);
            if (k <= event::lastExclusive) return;
        }
    }

    // Whether a call line begins with the caller's name as the logon line
    // gave it. Most call lines begin with blanks: their first byte tells,
    // without reading the line's bytes.
    bool beginsWithCallerName(std::string_view text) {
        std::string_view loggedOnAs = loggedOnAsName();
        return !loggedOnAs.empty() && !text.empty() && facts_.first == loggedOnAs[0] &&
               sameBytes(text.substr(0, loggedOnAs.size()), loggedOnAs);
    }

    // A call line that begins with the caller's name (the logoff line) is
    // searched for event texts after the name only: a name is never taken for
    // an event. Tally items count on the whole line, kept here before the
    // matcher is used again.
    std::string_view withoutCallerName(std::string_view text, std::span<const std::uint32_t>& tallyItems);

    // The whole line goes to the hooks; searched is the part after the
    // caller's name.
    void callEvent(int number, std::string_view text, std::string_view searched);

    // The logoff time stands after "Logged off at", a blank, the date and a blank.
    void logoff(std::string_view text);

    void hand(const std::function<void(RunContext&, std::string_view)>& hook, std::string_view text);

    void countTallyItems(std::span<const std::uint32_t> tallyItems);
    std::int64_t roomForTallyCounts() const;

    RunContext& context_;
    const ScanHooks& hooks_;
    CallerTable& callers_;
    const bool incremental_;
    const bool counting_;
    const bool recordingDownloads_;
    const bool tallying_;
    LineMatcher matcher_;
    const log_vocabulary::NoteTexts noteTexts_;
    log_vocabulary::LineFacts facts_;
    const MatchedLog::Notes* notes_ = nullptr;
    MatchedLog::Notes ownNotes_{};
    std::string loggedOnAs_;  // with "/R": the name before the logon text of the open call
    std::vector<std::uint32_t> keptTallyItems_;
    std::int64_t tallyRoom_ = 0;  // tally counts that can be made without a check
    std::string shown_;       // the console line being put together
};

}  // namespace korvex
