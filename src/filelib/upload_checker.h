#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "common/run_context.h"

namespace korvex {

// "/U": checks the uploads queued in UPCHK.DAT (process 17).
void runUploadChecker(RunContext& context);

// A name of the checker's own files in the scratch and upload folders (or
// of a rewrite's temporary file): no upload of that name is checked.
bool isCheckerFileName(std::string_view name);

// The programs the checker runs on a board of this archive type: those that
// test and unpack uploads of the type, pack into it, add its comment, and the
// scanner.
std::vector<std::string> programsOfArchiveType(const HostData& host);

}  // namespace korvex
