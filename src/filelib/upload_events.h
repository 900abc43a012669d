#pragma once
#include <string>
#include <string_view>

#include "common/run_context.h"

namespace korvex {

// One upload line of the caller log, in a counting run (process 7).
// Its UPLOAD.DAT line is gathered with others and appended in a batch.
void handleUpload(RunContext& context, std::string_view logLine);
// Appends the gathered UPLOAD.DAT lines (whenever a batch is full).
void appendGatheredUploads(RunContext& context);
// At the end of the scan: appends the last lines, and UPLOAD.DAT goes on to
// the disk while the run writes its bulletins.
void appendLastGatheredUploads(RunContext& context);

}  // namespace korvex
