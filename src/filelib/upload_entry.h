#pragma once
#include <string>
#include <string_view>

#include "common/run_context.h"
#include "platform/command_interpreter.h"

namespace korvex {

enum class EntryEdit { update, remove };

// Edits the entry of one checked upload in its upload listing (process 20).
// The entry's name line is the first name line that starts with the queued
// name (baseName + extension) and a blank. Update: the name becomes
// baseName + "." + archiveExtension, the size columns come from a directory
// listing of that archive, and with writeDescription the entry's
// description lines go to DESC.SDI in the current directory. Remove: the
// entry and its continuation lines leave the listing. True when the entry
// was found.
bool updateUploadEntry(RunContext& context, EntryEdit mode, bool writeDescription, const std::string& baseName,
                       const std::string& uploadDirectory, const std::string& extension,
                       const std::string& listingPath);

// The temporary copy of an upload listing while its entry is edited: $TMP.TMP
// in the listing's folder.
inline constexpr std::string_view entryEditTemporaryName = "$TMP.TMP";
std::string entryEditTemporary(const std::string& listingPath);

// The run's command interpreter; a run that has none cannot run commands
// (device unavailable).
CommandInterpreter& commandInterpreter(RunContext& context);

}  // namespace korvex
