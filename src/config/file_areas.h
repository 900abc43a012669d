#pragma once
#include <string_view>

#include "common/run_context.h"

namespace korvex {

// The upload queue, kept until every upload in it is checked, and beside it
// how far the checking got: the records finished and the step reached in
// the next one.
inline constexpr std::string_view uploadQueueFile = "UPCHK.DAT";
inline constexpr std::string_view uploadProgressFile = "KORVEX.UPQ";

// The file-area phase (process 6): FAREA.DAT (fatal stop 4 when missing),
// KORVEX.AFX, a progress file left without its queue, the upload
// directories and KORVEX.CHK.
void buildFileAreaTable(RunContext& context);

}  // namespace korvex
