#include "callerlog/scan.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <limits>
#include <utility>

#include "callerlog/line_matcher.h"
#include "callerlog/log_lines.h"
#include "callerlog/user_lookups.h"
#include "common/caller_text.h"
#include "common/process_numbers.h"
#include "platform/bytes.h"
#include "platform/processors.h"
#include "platform/text_files.h"

namespace korvex {
namespace {

constexpr int ctrlC = 3;
constexpr int nonLettersRejected = 4;
constexpr std::size_t consoleNameWidth = 21;
constexpr unsigned workersTakingNotes = 3;  // fewer have no time to spare for the notes

// Event numbers of eventTexts.
namespace event {
constexpr int logon = 1;
constexpr int download = 2;
constexpr int fileMenu = 3;
constexpr int upload = 4;
constexpr int message = 5;
constexpr int messageMenu = 6;
constexpr int logoff = 7;
constexpr int newUser = 8;
constexpr int carrier = 9;
constexpr int custom1 = 10;
constexpr int last = 12;
constexpr int lastExclusive = 8;  // events 2 to 8 end the tests of a line
}  // namespace event

// Numbers of the matcher's texts: event k is text k - 1, then the two star
// rows, then the tally items.
constexpr std::uint32_t eventText(int number) { return static_cast<std::uint32_t>(number - 1); }
constexpr std::uint32_t openStars = 12;       // 14 stars: not a call line
constexpr std::uint32_t separatorStars = 13;  // 16 stars: a separator
constexpr std::uint32_t firstTallyText = 14;
// The bits of events 2 to 12.
constexpr std::uint32_t eventsFromDownload = ((1u << 12) - 1) & ~(1u << eventText(1));
// The lines the scan takes notes on: logons and logoffs.
constexpr std::uint32_t notedMask = (1u << eventText(event::logon)) | (1u << eventText(event::logoff));

// What the matcher found on one line.
struct LineFacts {
    std::uint32_t texts = 0;  // bit n: text n (events and star rows)
    bool has(std::uint32_t number) const { return (texts >> number) & 1u; }
};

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
    if (countField.empty() || countField == std::string_view(&checkMark, 1)) return 0;
    std::int64_t value = 0;
    if (allDigits(countField) && countField.size() < 18) {
        std::from_chars(countField.data(), countField.data() + countField.size(), value);
        return value;
    }
    return fieldCount(countField);
}

void incrementField(std::string& countField) {
    // A count without leading zeros whose last digit is below 9 only needs
    // that digit raised.
    if (countField.size() < 18 && !countField.starts_with('0') && allDigits(countField) && countField.back() != '9') {
        ++countField.back();
        return;
    }
    char text[24];
    auto end = std::to_chars(text, text + sizeof text, countOf(countField) + 1).ptr;
    countField.assign(text, end);
}

// The logon hour: the number in characters 10 and 11 of the stamp.
std::int64_t logonHour(const std::string& stamp) {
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
        if (byte < 'A' || byte > 'z') ++nonLetters;
    }
    return name.empty() || nonLetters >= nonLettersRejected;
}

// What the scan needs of a logon or logoff line, worked out from the line
// alone (on the worker threads, as a rule): where the logon text starts (the
// logoff text on a logoff line), and where the connect speed starts and ends.
// The speed is the word after the second " AT " from the logon text on (found
// in the upper-cased line), up to the next blank, so that an " at " in the
// caller's name is not taken for it; without a blank after it the speed
// cannot be cut out.
constexpr std::uint32_t notFound = 0xFFFFFFFFu;
enum Note { textStart, speedStart, speedEnd };

std::uint32_t asNote(std::size_t position) {
    return position == std::string_view::npos ? notFound : static_cast<std::uint32_t>(position);
}
std::size_t position(std::uint32_t note) { return note == notFound ? std::string_view::npos : note; }

struct NoteTexts {
    std::string logon;
    std::string logoff;

    MatchedLog::Notes notesOn(std::string_view line, std::uint32_t mask) const {
        MatchedLog::Notes notes{notFound, notFound, notFound};
        if ((mask >> eventText(event::logon)) & 1u) {
            auto text = findUpperCased(line, logon);
            notes[textStart] = asNote(text);
            auto first = findUpperCased(line, " AT ", text == std::string_view::npos ? 0 : text);
            std::size_t secondFrom = first == std::string_view::npos ? 0 : first + 1;
            auto second = findUpperCased(line, " AT ", secondFrom);
            std::size_t start = second == std::string_view::npos ? 3 : second + 4;  // 0-based
            notes[speedStart] = asNote(start);
            notes[speedEnd] = asNote(line.find(' ', start + 1));
        } else {
            notes[textStart] = asNote(findUpperCased(line, logoff));
        }
        return notes;
    }
};

class Scanner {
public:
    Scanner(RunContext& context, const ScanHooks& hooks)
        : context_(context),
          hooks_(hooks),
          callers_(context.callers),
          incremental_(context.state.incremental()),
          counting_(incremental_ || context.state.freshStart),
          recordingDownloads_(incremental_ || context.options.forceDownloadRecording || context.state.freshStart),
          tallying_(counting_ && !context.config.tallyItems.empty()),
          matcher_(matcherTexts(), firstTallyText),
          noteTexts_{context.config.eventTexts[event::logon], context.config.eventTexts[event::logoff]} {}

    // One line with what the matcher found in it, and its notes when the
    // workers took them.
    void line(std::string_view text, const LineMatcher::Found& found, const MatchedLog::Notes* notes) {
        facts_.texts = found.mask;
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
        if (callers_.callOpen && tallying_) countTallyItems(tallyItems);
    }

    // A line in which the matcher found no event text and no star row:
    // within a call it only counts as one of the call's lines, with the
    // tally items it holds.
    void lineWithoutEvents(std::span<const std::uint32_t> tallyItems) {
        if (!callers_.callOpen) return;
        ++callers_.callLineCount;
        if (tallying_) countTallyItems(tallyItems);
    }

    LineMatcher& matcher() { return matcher_; }

    // The lines the workers take notes on, and how.
    MatchedLog::NoteTaker noteTaker() const {
        return {notedMask, [texts = noteTexts_](std::string_view line, std::uint32_t mask) {
                    return texts.notesOn(line, mask);
                }};
    }

private:
    std::vector<LineMatcher::Text> matcherTexts() const {
        std::vector<LineMatcher::Text> texts(firstTallyText);
        for (int k = event::logon; k <= event::last; ++k) {
            texts[eventText(k)] = {context_.config.eventTexts[static_cast<std::size_t>(k)], true};
        }
        texts[openStars] = {std::string(14, '*'), false};
        texts[separatorStars] = {std::string(16, '*'), false};
        if (tallying_) {
            for (const auto& item : context_.config.tallyItems) texts.push_back({item, false});
        }
        return texts;
    }

    CallerRecord& row() { return callers_.current(); }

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
    void closeCall() {
        if (callers_.callOpen) {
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

    void logonLine(std::string_view text) {
        closeCall();
        std::size_t at = position((*notes_)[textStart]);
        std::string name(text.substr(0, at));
        if (refusedName(name)) {
            context_.state.skippedLogons.note(name);
            return;
        }
        if (context_.options.useUserFileNames) {
            name = nameLookup(context_, name);
            if (name.empty()) return;
        }
        if (++callers_.rowPointer > callerRows) {
            callers_.rowPointer = 1;
            callers_.wrapped = true;
        }
        CallerRecord& caller = row();
        for (auto& value : caller) value.clear();
        caller[field::name] = name;
        caller[field::logonStamp].assign(text.substr(std::min(at + 13, text.size()), 14));
        context_.trap.step(process::scan, [&] {
            std::size_t start = (*notes_)[speedStart];
            std::size_t end = position((*notes_)[speedEnd]);
            if (end == std::string_view::npos) fail(situation::illegalFunctionCall, "speed without a blank after it");
            caller[field::speed].assign(text.substr(start, end - start));
        });
        const std::string& stamp = caller[field::logonStamp];
        if (context_.stats.tallyDate.empty()) context_.stats.tallyDate = stamp.substr(0, 2) + "-" + mid(stamp, 4, 2);
        if (incremental_) show(fixedWidth(name, consoleNameWidth), " Logged on at ", stamp, " ", caller[field::speed]);
        if (counting_) countLogonHour(stamp);
        callers_.callOpen = true;
        callers_.callLineCount = 0;
        loggedOnAs_.assign(text.substr(0, at));
    }

    // Hours 24 and above are not counted per hour; above 24 that is an error.
    void countLogonHour(const std::string& stamp) {
        Statistics& stats = context_.stats;
        std::int64_t hour = logonHour(stamp);
        context_.trap.step(process::hourlyCounting, [&] {
            if (hour < 0 || hour > 24) fail(situation::subscriptOutOfRange, "logon hour");
            if (hour < 24) addOneTo(stats.hourly[static_cast<std::size_t>(hour)]);
        });
        context_.trap.step(process::hourlyCounting, [&] { addOneTo(stats.hourlyTotal); });
    }

    void callLine(std::string_view text, std::span<const std::uint32_t>& tallyItems) {
        ++callers_.callLineCount;
        std::string_view searched = withoutCallerName(text, tallyItems);
        // The events found, in their order.
        std::uint32_t events = facts_.texts & eventsFromDownload;
        while (events != 0) {
            int k = std::countr_zero(events) + 1;
            events &= events - 1;
            callEvent(k, text, searched);
            if (k <= event::lastExclusive) return;
        }
    }

    // A call line that begins with the caller's name as the logon line gave
    // it (the logoff line) is searched for event texts after the name only: a
    // name is never taken for an event. Tally items count on the whole line,
    // kept here before the matcher is used again.
    std::string_view withoutCallerName(std::string_view text, std::span<const std::uint32_t>& tallyItems) {
        if (loggedOnAs_.empty() || !text.starts_with(loggedOnAs_)) return text;
        // A plain logoff line, whose logoff text comes after the name, holds
        // no event in the name.
        bool onlyLogoff = (facts_.texts & eventsFromDownload) == (1u << eventText(event::logoff));
        if (onlyLogoff && position((*notes_)[textStart]) >= loggedOnAs_.size()) return text;
        keptTallyItems_.assign(tallyItems.begin(), tallyItems.end());
        tallyItems = keptTallyItems_;
        std::string_view rest = text.substr(loggedOnAs_.size());
        LineMatcher::Found found = matcher_.match(rest);
        facts_.texts = found.mask;
        if ((found.mask & notedMask) != 0) {
            ownNotes_ = noteTexts_.notesOn(rest, found.mask);
            notes_ = &ownNotes_;
        }
        return rest;
    }

    // The whole line goes to the hooks; searched is the part after the
    // caller's name.
    void callEvent(int number, std::string_view text, std::string_view searched) {
        CallerRecord& caller = row();
        switch (number) {
            case event::download:
                incrementField(caller[field::downloads]);
                if (recordingDownloads_) hand(hooks_.download, text);
                break;
            case event::fileMenu:
                if (caller[field::downloads].empty()) caller[field::downloads] = std::string(1, checkMark);
                break;
            case event::upload:
                incrementField(caller[field::uploads]);
                if (counting_) hand(hooks_.upload, text);
                break;
            case event::message:
                incrementField(caller[field::messages]);
                break;
            case event::messageMenu:
                if (caller[field::messages].empty()) caller[field::messages] = std::string(1, checkMark);
                break;
            case event::logoff:
                logoff(searched);
                break;
            case event::newUser:
                caller[field::newUser] = std::string(1, checkMark);
                if (counting_) recordNewCaller(context_);
                break;
            case event::carrier:
                if (incremental_) {
                    context_.console.line("Dropped carrier found!");
                    context_.state.droppedCarrierSeen = true;
                }
                break;
            default:
                caller[static_cast<std::size_t>(field::event1 + number - event::custom1)] = std::string(1, checkMark);
                break;
        }
    }

    // The logoff time stands after "Logged off at", a blank, the date and a blank.
    void logoff(std::string_view text) {
        std::size_t at = position((*notes_)[textStart]);
        std::string& time = row()[field::logoffTime];
        time = std::string(text.substr(std::min(at + 23, text.size()), 5));
        callers_.callOpen = false;
        show("Logged off at ", time);
    }

    void hand(const std::function<void(RunContext&, const std::string&)>& hook, std::string_view text) {
        if (!hook) return;
        handedLine_.assign(text);
        context_.trap.step(process::scan, [&] { hook(context_, handedLine_); });
    }

    void countTallyItems(std::span<const std::uint32_t> tallyItems) {
        for (std::uint32_t text : tallyItems) {
            std::size_t item = text - firstTallyText;
            context_.trap.step(process::scan, [&] {
                auto& counts = context_.stats.tallyCounts;
                if (item >= counts.size()) fail(situation::subscriptOutOfRange, "tally count");
                addOneTo(counts[item]);
            });
            context_.stats.tallyChanged = true;
        }
    }

    RunContext& context_;
    const ScanHooks& hooks_;
    CallerTable& callers_;
    const bool incremental_;
    const bool counting_;
    const bool recordingDownloads_;
    const bool tallying_;
    LineMatcher matcher_;
    const NoteTexts noteTexts_;
    LineFacts facts_;
    const MatchedLog::Notes* notes_ = nullptr;
    MatchedLog::Notes ownNotes_{};
    std::string loggedOnAs_;  // the name before the logon text of the open call
    std::vector<std::uint32_t> keptTallyItems_;
    std::string handedLine_;  // the line handed to a hook
    std::string shown_;       // the console line being put together
};

std::string callerLogPath(const RunContext& context) { return context.config.bbsDir + "MWORK\\CALLERS.LOG"; }

// What the reading met that the sysop should know: lines too long to be
// kept whole, and LF line ends, at which the scan stopped.
void reportLogShape(RunContext& context, const MatchedLog& log) {
    if (log.longLines() > 0) {
        std::string limit = digits(static_cast<std::int64_t>(MatchedLog::longestWholeLine));
        context.trap.step(process::scan, [&] {
            context.log.message(longLinesMessage(callerLogPath(context), static_cast<std::int64_t>(log.longLines()),
                                                 "each was searched whole, only its first " + limit +
                                                     " bytes were used"));
        });
    }
    if (auto stop = log.lineFeedStop()) {
        std::string text = " " + callerLogPath(context) + " has LF line ends from byte " + digits(*stop + 1) +
                           " on, so its lines cannot be told apart there: they were not counted; convert it to"
                           " CR LF line ends (for example with unix2dos) and the next run counts them";
        context.console.line(text.substr(1), LineKind::warning);
        context.trap.step(process::scan, [&] { context.log.message(text); });
    }
}

void scanLines(RunContext& context, const ScanHooks& hooks) {
    Scanner scanner(context, hooks);
    LineMatcher& matcher = scanner.matcher();
    std::int64_t start = context.state.scanStart();
    // With few processors the workers' matching is what the scan waits
    // for: the scan then takes its notes itself.
    unsigned workers = MatchedLog::workersFor(usableProcessors());
    MatchedLog::Shape shape{workers};
    shape.stopAtLineFeedTail = true;
    MatchedLog log(*context.callerLog, start, context.state.callerLogLength, matcher, shape,
                   workers >= workersTakingNotes ? scanner.noteTaker() : MatchedLog::NoteTaker{});
    ProgressReport progress(context.console, "Scanning CALLERS.LOG", context.state.callerLogLength - start);
    std::int64_t blockBytes = 0;  // bytes of the lines visited in this block, each with its CR LF
    std::string withoutNul;
    auto visit = [&](const LineMatcher::Line& line, const MatchedLog::Notes* notes) {
        blockBytes += static_cast<std::int64_t>(line.bytes.size()) + 2;
        if (context.keyboard.poll() == ctrlC) throw RunEnded{RunEnd::interrupted};
        if (line.holdsNul) {
            withoutNul.clear();
            for (char c : line.bytes) {
                if (c != '\0') withoutNul.push_back(c);
            }
            LineMatcher::Found found = matcher.match(withoutNul);
            context.trap.step(process::scan, [&] { scanner.line(withoutNul, found, nullptr); });
        } else if (line.found.mask == 0) {
            scanner.lineWithoutEvents(line.found.others);
        } else {
            context.trap.step(process::scan, [&] { scanner.line(line.bytes, line.found, notes); });
        }
    };
    for (bool more = true; more;) {
        if (!context.trap.step(process::scan, [&] { more = log.nextBlock(visit); })) break;
        progress.advance(std::exchange(blockBytes, 0));
    }
    // The lines from a LF line end on wait, uncounted, for the next run.
    if (auto stop = log.lineFeedStop()) context.state.callerLogLength = *stop;
    reportLogShape(context, log);
}

}  // namespace

void prepareScan(RunContext& context) {
    context.stats.tallyChanged = false;
    context.stats.newCallers.count = 0;
}

void scanCallerLog(RunContext& context, const ScanHooks& hooks) {
    if (!context.callerLog) fail(situation::badFileNameOrNumber, "caller log not open");
    auto finish = [&] {
        context.callerLog.reset();
        if (hooks.finish) hooks.finish(context);
    };
    try {
        scanLines(context, hooks);
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

}  // namespace korvex
