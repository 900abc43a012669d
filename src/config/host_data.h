#pragma once
#include "common/run_context.h"

namespace korvex {

// SYSDAT1.DAT: sysopName and archiveExtension, or the defaults (process 1).
void readHostData(RunContext& context);
// "/U": checkUploads and the archiver commands for archiveExtension (process 2).
void chooseArchiverCommands(RunContext& context);

}  // namespace korvex
