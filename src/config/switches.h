#pragma once
// The command-line switches, found by plain substring search in the
// upper-cased command tail.
#include <string>
#include <vector>

#include "common/run_context.h"

namespace korvex {

// The arguments joined by single blanks, leading blanks removed, upper case.
std::string commandTail(const std::vector<std::string>& arguments);

// Reads every switch of the tail into options. checkUploads stays false: it
// is set in process 2 when "/U" was given.
RunOptions readSwitches(const std::string& tail);

}  // namespace korvex
