#pragma once
#include <string>

#include "common/run_context.h"

namespace korvex {

// The caller's location from MWORK\USERS.DAT, exactly 23 characters (process 15).
std::string fromLookup(RunContext& context, const std::string& callerName);
// Adds the open call to the new-caller list (process 16).
void recordNewCaller(RunContext& context);
// "/R": the user-file name for a logon name; empty rejects the logon (process 19).
std::string nameLookup(RunContext& context, const std::string& logonName);

}  // namespace korvex
