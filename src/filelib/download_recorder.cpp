#include "filelib/download_recorder.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "callerlog/statistics_store.h"
#include "callerlog/user_lookups.h"
#include "common/caller_text.h"
#include "common/labelled_file.h"
#include "common/path_report.h"
#include "common/process_numbers.h"
#include "filelib/area_search.h"
#include "filelib/listing_updates.h"
#include "filelib/report_lines.h"
#include "platform/bytes.h"

namespace korvex {
namespace {

constexpr std::size_t nameColumn = 22;
constexpr std::size_t nameFieldWidth = 13;

// The name field of a download line without its blanks and a final ".".
std::string downloadName(std::string_view logLine) {
    char name[nameFieldWidth];
    std::size_t length = 0;
    if (logLine.size() >= nameColumn) {
        for (char c : logLine.substr(nameColumn - 1, nameFieldWidth)) {
            name[length] = c;
            length += c != ' ' ? 1 : 0;
        }
    }
    if (length > 0 && name[length - 1] == '.') --length;
    return std::string(name, length);
}

const std::string& callerName(RunContext& context) { return context.callers.current()[field::name]; }

bool anyOccursIn(const std::vector<std::string>& parts, const std::string& text) {
    return std::any_of(parts.begin(), parts.end(), [&](const std::string& part) { return contains(text, part); });
}

void reportProblem(RunContext& context, const std::string& logText, const std::string& consoleText) {
    reportTimedProblem(context, process::downloadRecorder, logText, consoleText);
}

// The recorder's reports name KORVEX.LOG, which they append to.
LabelledFile logFile(RunContext& context) { return LabelledFile(context, FileLabel::second, "KORVEX.LOG"); }

void reportMissingIndex(RunContext& context, const std::string& indexPath) {
    logFile(context).opening([&] {
        reportProblem(context, " No Index file was found for " + indexPath,
                      " No Index file was found for " + indexPath);
    });
    context.trap.step(process::downloadRecorder, [&] { reportPathOnce(context, indexPath); });
}

// The searches' answers are kept only for names that take the same way in
// every download; at most so many.
constexpr std::size_t knownNamesCapacity = 16384;

}  // namespace

// What searching the areas gave for a name, kept when the search met only
// files that were there and could be read: neither changes during the scan,
// so the same search gives the same answer. The listing entry is kept once
// a download of the name has been queued for it.
struct KnownName {
    std::int16_t area = 0;       // 0: in no area (there are at most 200)
    std::int16_t lastArea = -1;  // the area whose file the search read last, if any
    bool lastIndex = false;      // that file was its index file
    bool queued = false;         // a download of the name was queued for its listing entry:
    ListingSlot listing = 0;     // the listing
    std::uint32_t record = 0;    // and the entry's name line
};

namespace {

// The kept answers by name, in open addressing; names longer than a key are
// not kept (a download line gives at most 13 bytes, a repacked name 16).
class KnownNames {
public:
    KnownName* find(std::string_view name) {
        if (slots_.empty() || name.size() > keySize) return nullptr;
        Slot& slot = slotFor(keyOf(name), name.size());
        return slot.used ? &slot.answer : nullptr;
    }
    // The kept copy of the answer; valid until the next insert.
    KnownName* insert(std::string_view name, const KnownName& answer) {
        if (name.size() > keySize || size_ >= knownNamesCapacity) return nullptr;
        if (4 * (size_ + 1) > 3 * slots_.size()) grow();
        Key key = keyOf(name);
        Slot& slot = slotFor(key, name.size());
        slot = {key, static_cast<std::uint8_t>(name.size()), true, answer};
        ++size_;
        return &slot.answer;
    }

private:
    static constexpr std::size_t keySize = 16;
    // The name's bytes, zero-padded, as two words.
    struct Key {
        std::uint64_t low = 0;
        std::uint64_t high = 0;
        bool operator==(const Key&) const = default;
    };
    struct Slot {
        Key key;
        std::uint8_t length = 0;
        bool used = false;
        KnownName answer;
    };

    static Key keyOf(std::string_view name) {
        char bytes[keySize] = {};
        std::memcpy(bytes, name.data(), name.size());
        Key key;
        std::memcpy(&key.low, bytes, 8);
        std::memcpy(&key.high, bytes + 8, 8);
        return key;
    }
    std::size_t placeOf(const Key& key) const {
        std::uint64_t mixed = (key.low * 0x9E3779B97F4A7C15u) ^ (key.high * 0xC2B2AE3D27D4EB4Fu);
        return static_cast<std::size_t>(mixed ^ (mixed >> 29)) & (slots_.size() - 1);
    }
    // The slot holding the name, or the free one where it goes.
    Slot& slotFor(const Key& key, std::size_t length) {
        for (std::size_t at = placeOf(key);; at = (at + 1) & (slots_.size() - 1)) {
            Slot& slot = slots_[at];
            if (!slot.used || (slot.key == key && slot.length == length)) return slot;
        }
    }
    void grow() {
        std::vector<Slot> old = std::exchange(slots_, std::vector<Slot>(std::max<std::size_t>(64, 2 * slots_.size())));
        for (const Slot& slot : old) {
            if (slot.used) slotFor(slot.key, slot.length) = slot;
        }
    }

    std::vector<Slot> slots_;
    std::size_t size_ = 0;
};

}  // namespace

struct KnownDownloads {
    KnownNames names;
    KnownName search;   // the search under way
    bool clean = true;  // it met only present, readable files
};

namespace {

KnownDownloads& knownDownloads(RunContext& context) {
    return context.layerStates.of<KnownDownloads>();
}

// Notes which file the search under way read and whether it was there.
void noteSearched(RunContext& context, const FileArea& area, bool index, AreaFileSearch search) {
    KnownDownloads& known = knownDownloads(context);
    known.search.lastArea = static_cast<std::int16_t>(&area - context.fileAreas.areas.data());
    known.search.lastIndex = index;
    if (search == AreaFileSearch::missing || search == AreaFileSearch::unreadable) known.clean = false;
}


// A listing that is not there is passed over by the search; a run that
// records downloads names it once, or every download it should hold would
// only be reported as found in no area.
bool listingHolds(RunContext& context, const FileArea& area, const std::string& name) {
    const std::string& listing = area.listingFile;
    AreaFileSearch search = searchListing(context, listing, name);
    noteSearched(context, area, false, search);
    bool recording = context.state.logPosition > 1 || context.options.forceDownloadRecording;
    if (search == AreaFileSearch::missing && recording && !context.state.reportedPaths.contains(listing)) {
        reportMissingListing(context, listing);
    }
    return search == AreaFileSearch::holds;
}

// An area with an index file is searched there; when that file is missing,
// in its listing instead.
bool areaHolds(RunContext& context, const FileArea& area, const std::string& name) {
    if (area.indexFile.size() > 2) {
        AreaFileSearch index = searchIndexFile(context, area.indexFile, name);
        noteSearched(context, area, true, index);
        if (index != AreaFileSearch::missing) return index == AreaFileSearch::holds;
        reportMissingIndex(context, area.indexFile);
        return area.listingFile.size() > 2 && listingHolds(context, area, name);
    }
    return !area.listingFile.empty() && listingHolds(context, area, name);
}

void reportWatchedDownload(RunContext& context, const std::string& name) {
    const auto& watchList = context.fileAreas.watchList;
    if (!anyOccursIn(watchList, name)) return;
    std::string from = fromLookup(context, callerName(context));
    std::string line = callerText(fixedWidth(name, 15) + "by " + fixedWidth(callerName(context), 21) + "From " +
                                  fixedWidth(from, 21) + context.callers.current()[field::logonStamp]);
    context.trap.step(process::downloadRecorder, [&] {
        appendReportLine(context, context.state.workDir + "FILECHK.DAT", "FILECHK.DAT", line);
    });
}

// The console line of a download found in an area, put together in one string.
void showDownload(RunContext& context, const std::string& name, const std::string& listing) {
    const std::string& caller = callerName(context);
    std::string line;
    line.reserve(32 + name.size() + caller.size() + listing.size());
    line.append("Download:      ");
    appendFixedWidth(line, name, 14);
    line.append("by ").append(caller);
    makeCallerText(line);
    line.append(" From ").append(listing);
    context.console.line(line);
}

// The number of the first area that holds the name, or 0.
int firstAreaHolding(RunContext& context, const std::string& name) {
    const auto& areas = context.fileAreas.areas;
    for (std::size_t i = 0; i < areas.size(); ++i) {
        if (areaHolds(context, areas[i], name)) return static_cast<int>(i + 1);
    }
    return 0;
}

// The answer for the name: kept from an earlier download, or searched for
// (and kept when the search may be left out next time). A kept answer leaves
// the error trap's file label where the search would have left it.
KnownName& searchAreas(RunContext& context, const std::string& name) {
    KnownDownloads& known = knownDownloads(context);
    if (KnownName* answer = known.names.find(name)) {
        if (answer->lastArea >= 0) {
            const FileArea& area = context.fileAreas.areas[static_cast<std::size_t>(answer->lastArea)];
            LabelledFile(context, FileLabel::second, answer->lastIndex ? area.indexFile : area.listingFile).keptOpen();
        }
        return *answer;
    }
    known.search = KnownName{};
    known.clean = true;
    known.search.area = static_cast<std::int16_t>(firstAreaHolding(context, name));
    KnownName* kept = known.clean ? known.names.insert(name, known.search) : nullptr;
    return kept != nullptr ? *kept : known.search;
}

// The area of the download, shown when it is found.
KnownName& findDownload(RunContext& context, const std::string& name) {
    KnownName& found = searchAreas(context, name);
    if (found.area == 0) return found;
    showDownload(context, name, context.fileAreas.areas[static_cast<std::size_t>(found.area - 1)].listingFile);
    if (context.state.incremental()) reportWatchedDownload(context, name);
    return found;
}

// On a fresh whole-log scan a file the areas do not know may since have been
// repacked into the BBS's archive type.
std::optional<std::string> archiveTypeName(const RunContext& context, const std::string& name) {
    if (context.state.incremental() || !context.state.freshStart) return std::nullopt;
    const std::string& extension = context.host.archiveExtension;
    auto dot = name.find('.');
    std::string_view lastThree = std::string_view(name).substr(name.size() < 3 ? 0 : name.size() - 3);
    if (dot == std::string::npos || lastThree == extension) return std::nullopt;
    return name.substr(0, dot + 1) + extension;
}

void countInTopTables(RunContext& context, const std::string& name, int area) {
    const auto& excludedAreas = context.fileAreas.excludedAreas;
    bool areaExcluded = std::find(excludedAreas.begin(), excludedAreas.end(), area) != excludedAreas.end();
    if (areaExcluded || anyOccursIn(context.lists.excludedFileNames, name)) {
        context.console.line("Download: " + callerText(name) + " excluded from Top 15 list!", LineKind::notice);
        return;
    }
    const auto& exclusionList = context.lists.exclusionList;
    if (!exclusionList.empty() && anyOccursIn(exclusionList, upper(callerName(context)))) return;
    addOne(context.stats.topFiles, name);
    addOne(context.stats.topDownloaders, withoutTrailingBlanks(callerName(context)));
}

// The listing is checked now, so that every report comes while the scan shows
// the download; the listing itself is rewritten after the scan.
void updateListing(RunContext& context, const std::string& name, KnownName& found) {
    const std::string& listing = context.fileAreas.areas[static_cast<std::size_t>(found.area - 1)].listingFile;
    if (found.queued) {
        LabelledFile(context, FileLabel::second, listing).keptOpen();
        queueDownload(context, found.listing, found.record);
        return;
    }
    std::optional<ListingSlot> ready = readyListing(context, listing);
    if (!ready) return;
    ListingEntry entry = findListingEntry(context, listing, name);
    if (entry.search == AreaFileSearch::holds) {
        queueDownload(context, *ready, entry.record);
        found.queued = true;
        found.listing = *ready;
        found.record = entry.record;
    }
    if (entry.search != AreaFileSearch::lacks) return;
    std::string shown = callerText(name);
    logFile(context).opening([&] {
        reportProblem(context, " File " + shown + " Not found in " + listing,
                      " Missing file name " + shown + " in " + listing);
    });
}

void reportUnknownFile(RunContext& context, const std::string& name) {
    if (!context.fileAreas.excludedAreas.empty() || !context.lists.excludedFileNames.empty()) return;
    std::string shown = callerText(name);
    reportProblem(context, " " + shown + " Was not found in any area!", " No file area listing was found for " + shown);
}

// The answer of the areas for the download, for the name as the log gives
// it or, where only that is found, under the archive type (then the name);
// null when there are no file areas to search.
KnownName* searchedDownload(RunContext& context, std::string& name) {
    if (context.fileAreas.areas.empty()) return nullptr;
    KnownName* found = &findDownload(context, name);
    if (found->area == 0) {
        // The repacked name counts only where an area holds it; a name found
        // nowhere stays as the log gives it. The answer for the first name
        // may move when the second is kept: only the second is used on.
        if (auto retried = archiveTypeName(context, name)) {
            found = &findDownload(context, *retried);
            if (found->area != 0) name = *retried;
        }
    }
    return found;
}

}  // namespace

void recordDownload(RunContext& context, std::string_view logLine) {
    context.stats.downloadsRecorded = true;
    std::string name = downloadName(logLine);
    if (name.empty()) return;
    KnownName* found = searchedDownload(context, name);
    int area = found == nullptr ? 0 : found->area;
    if (area != 0 || context.state.freshStart) countInTopTables(context, name, area);
    if (!context.state.incremental() && !context.options.forceDownloadRecording) return;
    if (area == 0) {
        reportUnknownFile(context, name);
        return;
    }
    updateListing(context, name, *found);
}

void forgetKnownDownloads(RunContext& context) { context.layerStates.forget<KnownDownloads>(); }

}  // namespace korvex
