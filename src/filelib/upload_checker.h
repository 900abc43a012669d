#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "common/run_context.h"
#include "filelib/archive_types.h"

namespace korvex {

// "/U": checks the uploads queued in UPCHK.DAT (process 17).
void runUploadChecker(RunContext& context);

// A name of the checker's own files in the scratch and upload folders (or
// of a rewrite's temporary file): no upload of that name is checked.
bool isCheckerFileName(std::string_view name);

}  // namespace korvex
