#pragma once
// Searching the area index files and listings for a downloaded file's name.
// Neither changes during the scan (index files are never written; listings
// are rewritten only after it), so each file is read once per run into a
// small summary kept in the context: for an index file the three-byte
// sequences it holds, for a listing the names of its entries with their
// records. A summary only narrows the search; every hit is confirmed in the
// file itself.
#include <cstdint>
#include <string>

#include "common/run_context.h"

namespace korvex {

enum class AreaFileSearch { missing, holds, lacks, unreadable };

// An index file holds the name when one of its 150-byte blocks (counted from
// the start of the file) contains it.
AreaFileSearch searchIndexFile(RunContext& context, const std::string& path, const std::string& name);

struct ListingEntry {
    AreaFileSearch search;
    std::uint32_t record = 0;  // 0-based record of the first name line of the name, when held
};

// A listing holds the name when one of its name lines has it as first word.
ListingEntry findListingEntry(RunContext& context, const std::string& path, const std::string& name);
inline AreaFileSearch searchListing(RunContext& context, const std::string& path, const std::string& name) {
    return findListingEntry(context, path, name).search;
}
// To be called when a listing appeared or was replaced by other content.
void forgetListing(RunContext& context, const std::string& path);

// Everything the searches of the run kept: the listings are rewritten.
void forgetAreaSearches(RunContext& context);

}  // namespace korvex
