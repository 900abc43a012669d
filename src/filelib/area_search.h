#pragma once
// Searching the area index files and listings for a downloaded file's name.
// Neither changes during a run as far as the search can see (index files are
// never written; a listing rewrite never changes a name line), so each file
// is read once per run and kept in the context.
#include <string>

#include "common/run_context.h"

namespace korvex {

enum class AreaFileSearch { missing, holds, lacks };

// An index file holds the name when one of its 150-byte blocks (counted from
// the start of the file) contains it.
AreaFileSearch searchIndexFile(RunContext& context, const std::string& path, const std::string& name);
// A listing holds the name when one of its name lines has it as first word.
AreaFileSearch searchListing(RunContext& context, const std::string& path, const std::string& name);
// To be called when a listing appeared or was replaced by other content.
void forgetListing(RunContext& context, const std::string& path);

}  // namespace korvex
