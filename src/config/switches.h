#pragma once
// The command-line switches, found by plain substring search in the
// upper-cased command tail.
#include <span>
#include <string>
#include <vector>

#include "common/run_context.h"

namespace korvex {

// One switch: its text, what follows it on the line ("nn" for "/Hnn"), the
// option it turns on, if it is a plain flag, and its line of the help text.
struct SwitchEntry {
    const char* text;
    const char* argument;
    bool RunOptions::*flag;
    const char* help;
};

// Every switch, in the order the help text, the README and korvex(1) list
// them (a test holds them to it).
std::span<const SwitchEntry> switchList();

// The help text's lines of the switches, one per switch, each with its LF.
std::string switchHelp();

// The arguments joined by single blanks, leading blanks removed, upper case.
std::string commandTail(const std::vector<std::string>& arguments);

// Reads every switch of the tail into options. checkUploads stays false: it
// is set in process 2 when "/U" was given.
RunOptions readSwitches(const std::string& tail);

}  // namespace korvex
