#pragma once
#include <string>

#include "common/run_context.h"

namespace korvex {

// One download line of the caller log (process 13).
// The listing of a found file is checked at once and its download noted;
// the listing itself is rewritten by applyListingUpdates.
void recordDownload(RunContext& context, const std::string& logLine);

// After the scan: each listing that holds downloads of the run is read once
// and rewritten once with all of them counted, as if each had been counted
// in turn (process 13).
void applyListingUpdates(RunContext& context);

}  // namespace korvex
