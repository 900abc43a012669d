#include "filelib/download_recorder.h"

#include <algorithm>
#include <deque>
#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

#include "callerlog/statistics_store.h"
#include "callerlog/user_lookups.h"
#include "common/caller_text.h"
#include "common/path_report.h"
#include "platform/bytes.h"
#include "platform/failure.h"
#include "filelib/area_search.h"
#include "filelib/listing_file.h"
#include "filelib/report_lines.h"
#include "platform/text_files.h"

namespace korvex {
namespace {

constexpr int recorderProcess = 13;
constexpr std::int64_t nameColumn = 22;
constexpr std::int64_t nameFieldWidth = 13;

// The name field of a download line without its blanks and a final ".".
std::string downloadName(const std::string& logLine) {
    std::string name = mid(logLine, nameColumn, nameFieldWidth);
    std::erase(name, ' ');
    if (!name.empty() && name.back() == '.') name.pop_back();
    return name;
}

const std::string& callerName(RunContext& context) { return context.callers.current()[field::name]; }

bool anyOccursIn(const std::vector<std::string>& parts, const std::string& text) {
    return std::any_of(parts.begin(), parts.end(), [&](const std::string& part) { return contains(text, part); });
}

// One line to KORVEX.LOG and a red console line led by the time.
void reportProblem(RunContext& context, const std::string& logText, const std::string& consoleText) {
    context.trap.step(recorderProcess, [&] { context.log.message(logText); });
    context.console.line(context.clock.time() + consoleText, colour::red);
}

// How a path of FAREA.DAT resolved, once per run.
void reportAreaPath(RunContext& context, const std::string& path) {
    context.trap.step(recorderProcess, [&] { reportPathOnce(context, path); });
}

void reportMissingIndex(RunContext& context, const std::string& indexPath) {
    context.trap.currentFile2 = "KORVEX.LOG";
    reportProblem(context, " No Index file was found for " + indexPath, " No Index file was found for " + indexPath);
    reportAreaPath(context, indexPath);
}

// A listing that is not there is passed over by the search; a run that
// records downloads names it once, or every download it should hold would
// only be reported as found in no area.
bool listingHolds(RunContext& context, const std::string& listing, const std::string& name) {
    AreaFileSearch search = searchListing(context, listing, name);
    bool recording = context.state.logPosition > 1 || context.options.forceDownloadRecording;
    if (search == AreaFileSearch::missing && recording && !context.state.reportedPaths.contains(listing)) {
        reportProblem(context, " No list file was found for " + listing, " No list file was found for " + listing);
        reportAreaPath(context, listing);
    }
    return search == AreaFileSearch::holds;
}

// An area with an index file is searched there; when that file is missing,
// in its listing instead.
bool areaHolds(RunContext& context, const FileArea& area, const std::string& name) {
    if (area.indexFile.size() > 2) {
        AreaFileSearch index = searchIndexFile(context, area.indexFile, name);
        if (index != AreaFileSearch::missing) return index == AreaFileSearch::holds;
        reportMissingIndex(context, area.indexFile);
        return area.listingFile.size() > 2 && listingHolds(context, area.listingFile, name);
    }
    return !area.listingFile.empty() && listingHolds(context, area.listingFile, name);
}

void reportWatchedDownload(RunContext& context, const std::string& name) {
    const auto& watchList = context.fileAreas.watchList;
    if (!anyOccursIn(watchList, name)) return;
    std::string from = fromLookup(context, callerName(context));
    std::string line = callerText(fixedWidth(name, 15) + "by " + fixedWidth(callerName(context), 21) + "From " +
                                  fixedWidth(from, 21) + context.callers.current()[field::logonStamp]);
    context.trap.step(recorderProcess, [&] {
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
int searchAreas(RunContext& context, const std::string& name) {
    const auto& areas = context.fileAreas.areas;
    for (std::size_t i = 0; i < areas.size(); ++i) {
        if (!areaHolds(context, areas[i], name)) continue;
        showDownload(context, name, areas[i].listingFile);
        if (context.state.incremental()) reportWatchedDownload(context, name);
        return static_cast<int>(i + 1);
    }
    return 0;
}

// On a fresh whole-log scan a file the areas do not know may since have been
// repacked into the BBS's archive type.
std::optional<std::string> archiveTypeName(const RunContext& context, const std::string& name) {
    const std::string& extension = context.host.archiveExtension;
    auto dot = name.find('.');
    std::string lastThree = name.substr(name.size() < 3 ? 0 : name.size() - 3);
    if (context.state.incremental() || !context.state.freshStart || dot == std::string::npos ||
        lastThree == extension) {
        return std::nullopt;
    }
    return name.substr(0, dot + 1) + extension;
}

void countInTopTables(RunContext& context, const std::string& name, int area) {
    const auto& excludedAreas = context.fileAreas.excludedAreas;
    bool areaExcluded = std::find(excludedAreas.begin(), excludedAreas.end(), area) != excludedAreas.end();
    if (areaExcluded || anyOccursIn(context.lists.excludedFileNames, name)) {
        context.console.line("Download: " + callerText(name) + " excluded from Top 15 list!", colour::magenta);
        return;
    }
    const auto& exclusionList = context.lists.exclusionList;
    if (!exclusionList.empty() && anyOccursIn(exclusionList, upper(callerName(context)))) return;
    addOne(context.stats.topFiles, name);
    addOne(context.stats.topDownloaders, trimRight(callerName(context)));
}

// The listing with its last three characters replaced by "BAK"; a listing
// that already carries that name has no backup name of its own.
std::string backupPath(const std::string& listing) {
    std::string backup = listing.substr(0, listing.size() < 3 ? 0 : listing.size() - 3) + "BAK";
    if (listing.size() < 3 || equalFolded(backup, listing)) {
        fail(situation::badFileName, "no backup name for " + listing);
    }
    return backup;
}

// A free name for a left-over backup: its last three characters replaced by
// the first unused number from 000 on.
std::string asideName(RunContext& context, const std::string& backup) {
    std::string stem = backup.substr(0, backup.size() - 3);
    for (int number = 0; number < 1000; ++number) {
        std::string numbered = std::to_string(number);
        std::string candidate = stem + std::string(3 - numbered.size(), '0') + numbered;
        if (!context.files.exists(candidate)) return candidate;
    }
    fail(situation::fileAlreadyExists, "no free name beside " + backup);
}

// A backup left by an interrupted rewrite may hold the only whole copy of
// the listing: it becomes the listing again when that is missing, and is
// otherwise kept under a new name.
void keepLeftOverBackup(RunContext& context, const std::string& listing, const std::string& backup) {
    if (!context.files.exists(backup)) return;
    if (!context.files.exists(listing)) {
        context.files.rename(backup, listing);
        forgetListing(context, listing);
        return;
    }
    std::string aside = asideName(context, backup);
    context.files.rename(backup, aside);
    context.log.message(" Left-over backup " + backup + " of " + listing + " kept as " + aside);
}

}  // namespace

// The downloads of the run for each listing, in log order, waiting for the
// listing updates after the scan.
struct ListingUpdates {
    struct Listing {
        std::string path;
        std::string backup;
        std::vector<EntryDownload> downloads;
    };
    std::vector<Listing> listings;                       // in the order first met
    std::unordered_map<std::string, std::size_t> byPath;  // upper-cased path to its place
    std::deque<std::string> dates;                        // the dates the downloads point into
};

namespace {

ListingUpdates& listingUpdates(RunContext& context) {
    if (!context.fileAreas.listingUpdates) context.fileAreas.listingUpdates = std::make_shared<ListingUpdates>();
    return *context.fileAreas.listingUpdates;
}

void queueDownload(RunContext& context, ListingUpdates::Listing& listing, std::uint32_t record) {
    ListingUpdates& updates = listingUpdates(context);
    std::string date = context.clock.date();
    if (updates.dates.empty() || updates.dates.back() != date) updates.dates.push_back(date);
    listing.downloads.push_back({record, updates.dates.back()});
}

// A listing is made ready for its update once per run: its left-over backup
// dealt with and its presence confirmed. Nothing changes either during the
// scan, so a listing found ready stays so; one that is not is checked again
// (and reported again) at its next download.
ListingUpdates::Listing* readyListing(RunContext& context, const std::string& listing) {
    ListingUpdates& updates = listingUpdates(context);
    std::string key = upper(listing);
    if (auto known = updates.byPath.find(key); known != updates.byPath.end()) {
        return &updates.listings[known->second];
    }
    std::string backup;
    bool ready = listing.empty() || context.trap.step(recorderProcess, [&] {
        backup = backupPath(listing);
        keepLeftOverBackup(context, listing, backup);
    });
    if (!ready) return nullptr;
    if (!context.files.exists(listing)) {
        reportProblem(context, " No list file was found for " + listing, " No list file was found for " + listing);
        reportAreaPath(context, listing);
        return nullptr;
    }
    updates.byPath.emplace(key, updates.listings.size());
    return &updates.listings.emplace_back(ListingUpdates::Listing{listing, backup, {}});
}

// The listing is checked now, so that every report comes while the scan shows
// the download; the listing itself is rewritten after the scan.
void updateListing(RunContext& context, const std::string& name, const std::string& listing) {
    ListingUpdates::Listing* ready = readyListing(context, listing);
    if (ready == nullptr) return;
    ListingEntry entry = findListingEntry(context, listing, name);
    if (entry.search == AreaFileSearch::holds) queueDownload(context, *ready, entry.record);
    if (entry.search != AreaFileSearch::lacks) return;
    context.trap.currentFile2 = "KORVEX.LOG";
    std::string shown = callerText(name);
    reportProblem(context, " File " + shown + " Not found in " + listing,
                  " Missing file name " + shown + " in " + listing);
}

// A listing whose downloads cannot be counted in it would lose them: the
// run ends, and its changes are undone, so that the next run counts them.
[[noreturn]] void undoForListing(RunContext& context, const std::string& path) {
    std::string text = " The downloads of this run could not be counted in " + path +
                       ": the run's changes are undone, so that the next run counts them";
    context.console.line(text.substr(1), colour::red);
    context.log.message(text);
    throw RunEnded{RunEnd::fatalStop};
}

// Rewrites the listing once with all its downloads counted, through its
// backup name, so that the listing is replaced only by complete content.
// An entry whose counter cannot count higher keeps it and is named once in
// KORVEX.LOG; its listing is still rewritten with the other downloads. A
// failure to write names the listing, whose folder the copy needs. The
// bytes it read.
std::int64_t rewriteListing(RunContext& context, ListingUpdates::Listing& listing) {
    std::int64_t bytes = 0;
    if (listing.downloads.empty()) return bytes;
    std::stable_sort(listing.downloads.begin(), listing.downloads.end(),
                     [](const EntryDownload& a, const EntryDownload& b) { return a.record < b.record; });
    EditStep editStep = [&](const std::function<void()>& edit) { context.trap.step(recorderProcess, edit); };
    std::vector<std::string> atLargest;
    bool rewritten = context.trap.step(recorderProcess, [&] {
        atLargest.clear();
        auto opened = context.files.openRead(listing.path);
        bytes = opened->size();
        // Entries the BBS adds to the listing meanwhile are carried over.
        FilePrefix in(*opened, bytes);
        context.trap.currentFile2 = listing.path;
        try {
            replaceFile(
                context.files, listing.path,
                [&](OutFile& out) {
                    copyWithDownloadsCounted(in, out, listing.downloads, context.options.markSysopUploads,
                                             context.host.sysopName, editStep,
                                             [&](std::string_view name) { atLargest.emplace_back(name); });
                },
                listing.backup, bytes);
        } catch (Failure& failure) {
            failure.explanation =
                context.files.explainPath(listing.path) + ", but its new copy could not be written beside it";
            throw;
        }
    });
    if (!rewritten) undoForListing(context, listing.path);
    for (const std::string& name : atLargest) {
        context.trap.step(recorderProcess, [&] {
            context.log.message(" Download count of " + callerText(name) + " in " + listing.path +
                                " cannot count higher: left as it is");
        });
    }
    return bytes;
}

void reportUnknownFile(RunContext& context, const std::string& name) {
    if (!context.fileAreas.excludedAreas.empty() || !context.lists.excludedFileNames.empty()) return;
    std::string shown = callerText(name);
    reportProblem(context, " " + shown + " Was not found in any area!", " No file area listing was found for " + shown);
}

}  // namespace

void recordDownload(RunContext& context, const std::string& logLine) {
    context.stats.downloadsRecorded = true;
    std::string name = downloadName(logLine);
    if (name.empty()) return;
    int area = searchAreas(context, name);
    if (area == 0) {
        // The repacked name counts only where an area holds it; a name found
        // nowhere stays as the log gives it.
        if (auto retried = archiveTypeName(context, name)) {
            area = searchAreas(context, *retried);
            if (area != 0) name = *retried;
        }
    }
    if (area != 0 || context.state.freshStart) countInTopTables(context, name, area);
    if (!context.state.incremental() && !context.options.forceDownloadRecording) return;
    if (area == 0) {
        reportUnknownFile(context, name);
        return;
    }
    updateListing(context, name, context.fileAreas.areas[static_cast<std::size_t>(area - 1)].listingFile);
}

// The search's summaries of the listings no longer hold once the listings
// are rewritten: they go first.
void applyListingUpdates(RunContext& context) {
    context.fileAreas.searchCache.reset();
    if (!context.fileAreas.listingUpdates) return;
    auto& listings = context.fileAreas.listingUpdates->listings;
    ProgressReport progress(context.console, "Updating listings", static_cast<std::int64_t>(listings.size()));
    for (auto& listing : listings) progress.advance(rewriteListing(context, listing), 1);
    context.fileAreas.listingUpdates.reset();
}

}  // namespace korvex
