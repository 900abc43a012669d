#pragma once
#include <string>
#include <string_view>

#include "common/run_context.h"
#include "filelib/listing_updates.h"

namespace korvex {

// One download line of the caller log (process 13).
// The listing of a found file is checked at once and its download noted;
// the listing itself is rewritten by applyListingUpdates.
void recordDownload(RunContext& context, std::string_view logLine);

// The recorder's answers for the names it met: the listings are rewritten.
void forgetKnownDownloads(RunContext& context);

}  // namespace korvex
