#pragma once
// The downloads of a run wait for the listing updates after the scan: for
// each listing they touch, the entries to count, by record. Downloads of one
// entry on one date are kept as one count, so the memory they take grows
// with the entries downloaded, not with the downloads.
#include <cstdint>
#include <optional>
#include <string>

#include "common/run_context.h"

namespace korvex {

// A listing's place among those the run updates.
using ListingSlot = std::uint32_t;

// Makes the listing ready for its update once per run: its left-over backup
// dealt with and its presence confirmed. Nothing changes either during the
// scan, so a listing found ready stays so; one that is not is checked again
// (and reported again) at its next download.
std::optional<ListingSlot> readyListing(RunContext& context, const std::string& listing);

// One more download of the entry whose name line is record `record` of the
// ready listing, dated with the run's date now.
void queueDownload(RunContext& context, ListingSlot listing, std::uint32_t record);

// A listing that cannot be found: reported, with how its path resolved.
void reportMissingListing(RunContext& context, const std::string& listing);

// After the scan: each listing that holds downloads of the run is read once
// and rewritten once with all of them counted, as if each had been counted
// in turn (process 13).
void applyListingUpdates(RunContext& context);

// Whether downloads of the run wait for the listing updates.
bool listingUpdatesWaiting(const RunContext& context);

}  // namespace korvex
