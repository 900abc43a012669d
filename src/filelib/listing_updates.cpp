#include "filelib/listing_updates.h"

#include <algorithm>
#include <deque>
#include <functional>
#include <unordered_map>
#include <vector>

#include "common/caller_text.h"
#include "common/labelled_file.h"
#include "common/leftover_files.h"
#include "common/path_report.h"
#include "common/process_numbers.h"
#include "filelib/area_search.h"
#include "filelib/download_recorder.h"
#include "filelib/listing_file.h"
#include "filelib/report_lines.h"
#include "platform/bytes.h"
#include "platform/failure.h"
#include "platform/text_files.h"

namespace korvex {
namespace {

// Below this many waiting downloads a listing's are not merged yet.
constexpr std::size_t firstMerge = 4096;

// The listing with its last three characters replaced by "BAK"; a listing
// that already carries that name has no backup name of its own.
std::string backupPath(const std::string& listing) {
    std::string backup = listing.substr(0, listing.size() < 3 ? 0 : listing.size() - 3) + "BAK";
    if (listing.size() < 3 || equalFolded(backup, listing)) {
        fail(situation::badFileName, "no backup name for " + listing);
    }
    return backup;
}

// A backup left by an interrupted rewrite may hold the only whole copy of
// the listing: the leftover rule makes it the listing again when that is
// missing, and keeps it otherwise.
void keepLeftOverBackup(RunContext& context, const std::string& listing, const std::string& backup) {
    if (keepLeftover(context, backup, listing) == LeftoverOutcome::restored) forgetListing(context, listing);
}

// Downloads of one entry that follow each other in log order on one date
// become one count; the order of the rest is kept.
void mergeDownloads(std::vector<EntryDownload>& downloads) {
    std::stable_sort(downloads.begin(), downloads.end(),
                     [](const EntryDownload& a, const EntryDownload& b) { return a.record < b.record; });
    std::size_t kept = 0;
    for (const EntryDownload& download : downloads) {
        if (kept > 0 && downloads[kept - 1].record == download.record && downloads[kept - 1].date == download.date) {
            downloads[kept - 1].times += download.times;
        } else {
            downloads[kept++] = download;
        }
    }
    downloads.resize(kept);
}

}  // namespace

// The downloads of the run for each listing, waiting for the listing updates
// after the scan.
struct ListingUpdates {
    struct Listing {
        std::string path;
        std::string backup;
        std::vector<EntryDownload> downloads;  // merged up to `merged`, in log order after it
        std::size_t merged = 0;
    };
    std::vector<Listing> listings;                       // in the order first met
    std::unordered_map<std::string, ListingSlot> byPath;  // upper-cased path to its place
    std::deque<std::string> dates;                        // the dates the downloads point into
};

namespace {

ListingUpdates& listingUpdates(RunContext& context) {
    return context.layerStates.of<ListingUpdates>();
}

// A listing whose downloads cannot be counted in it would lose them: the
// run ends, and its changes are undone, so that the next run counts them.
[[noreturn]] void undoForListing(RunContext& context, const std::string& path) {
    std::string text = " The downloads of this run could not be counted in " + path +
                       ": the run's changes are undone, so that the next run counts them";
    context.console.line(text.substr(1), LineKind::warning);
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
    mergeDownloads(listing.downloads);
    EditStep editStep = [&](const std::function<void()>& edit) { context.trap.step(process::downloadRecorder, edit); };
    std::vector<std::string> atLargest;
    bool rewritten = context.trap.step(process::downloadRecorder, [&] {
        atLargest.clear();
        auto opened = context.files.openRead(listing.path);
        bytes = opened->size();
        // Entries the BBS adds to the listing meanwhile are carried over.
        FilePrefix in(*opened, bytes);
        try {
            LabelledFile(context, FileLabel::second, listing.path)
                .replace(
                    listing.path,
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
        context.trap.step(process::downloadRecorder, [&] {
            context.log.message(" Download count of " + callerText(name) + " in " + listing.path +
                                " cannot count higher: left as it is");
        });
    }
    return bytes;
}

}  // namespace

void reportMissingListing(RunContext& context, const std::string& listing) {
    reportTimedProblem(context, process::downloadRecorder, " No list file was found for " + listing,
                       " No list file was found for " + listing);
    context.trap.step(process::downloadRecorder, [&] { reportPathOnce(context, listing); });
}

std::optional<ListingSlot> readyListing(RunContext& context, const std::string& listing) {
    ListingUpdates& updates = listingUpdates(context);
    std::string key = upper(listing);
    if (auto known = updates.byPath.find(key); known != updates.byPath.end()) return known->second;
    std::string backup;
    bool ready = listing.empty() || context.trap.step(process::downloadRecorder, [&] {
        backup = backupPath(listing);
        keepLeftOverBackup(context, listing, backup);
    });
    if (!ready) return std::nullopt;
    if (!context.files.exists(listing)) {
        reportMissingListing(context, listing);
        return std::nullopt;
    }
    auto slot = static_cast<ListingSlot>(updates.listings.size());
    updates.byPath.emplace(key, slot);
    updates.listings.push_back(ListingUpdates::Listing{listing, backup, {}});
    return slot;
}

// A download right after one of the same entry on the same date adds to its
// count; the others wait in log order, merged whenever they have doubled.
void queueDownload(RunContext& context, ListingSlot slot, std::uint32_t record) {
    ListingUpdates& updates = listingUpdates(context);
    ListingUpdates::Listing& listing = updates.listings[slot];
    std::string date = context.clock.date();
    if (updates.dates.empty() || updates.dates.back() != date) updates.dates.push_back(date);
    std::string_view dated = updates.dates.back();
    auto& downloads = listing.downloads;
    if (downloads.size() > listing.merged && downloads.back().record == record && downloads.back().date == dated) {
        ++downloads.back().times;
        return;
    }
    downloads.push_back({record, 1, dated});
    if (downloads.size() >= std::max(firstMerge, 2 * listing.merged)) {
        mergeDownloads(downloads);
        listing.merged = downloads.size();
    }
}

// The search's summaries of the listings no longer hold once the listings
// are rewritten: they go first.
void applyListingUpdates(RunContext& context) {
    forgetAreaSearches(context);
    forgetKnownDownloads(context);
    if (!listingUpdatesWaiting(context)) return;
    auto& listings = listingUpdates(context).listings;
    ProgressReport progress(context.console, "Updating listings", static_cast<std::int64_t>(listings.size()));
    for (auto& listing : listings) progress.advance(rewriteListing(context, listing), 1);
    context.layerStates.forget<ListingUpdates>();
}

bool listingUpdatesWaiting(const RunContext& context) { return context.layerStates.holds<ListingUpdates>(); }

}  // namespace korvex
