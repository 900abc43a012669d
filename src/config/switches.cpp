/*
 * Turns the command line into RunOptions and builds the help text from the same switch table.
 * commandTail has to come first, because readSwitches compares with upper-case texts. Plain flags
 * are set in one loop through the member pointers; the numbers after "/H" and "/T" are then read
 * from the first place each occurs.
 */
#include "config/switches.h"

#include <algorithm>
#include <cmath>

#include "platform/bytes.h"

namespace korvex {
namespace {

// A switch is found anywhere in the tail, so no text here may be part of another: a "/TX" would
// also turn on "/T". "/ST" does not contain "/T".
constexpr SwitchEntry switches[] = {
    {"/L", "", &RunOptions::listLocalLogons, "list local logons in the last-callers bulletin (speed \"Local\")"},
    {"/D", "", &RunOptions::forceDownloadRecording, "record downloads in the file listings even on a whole-log scan"},
    {"/R", "", &RunOptions::useUserFileNames, "use the names of the user file (MWORK\\USERS.DAT) for callers"},
    {"/M", "", &RunOptions::markSysopUploads, "add an \"Uploaded By:\" line naming the sysop to entries without one"},
    {"/H", "nn", nullptr, "mark hour nn as \"Mail Run\" in the hourly usage graph"},
    {"/U", "", &RunOptions::uploadSwitch, "check new uploads with the archivers and the virus scanner"},
    {"/F", "", &RunOptions::forceFresh, "fresh start: forget the saved statistics and rescan the whole log"},
    {"/T", "n", &RunOptions::trimRequested, "trim MWORK\\CALLERS.LOG to about n x 1000 bytes"},
    {"/ST", "", &RunOptions::saveTrimmed, "with /T: append the trimmed lines to MWORK\\CALLERS.TRM"},
    {"/A", "", &RunOptions::ignoreExclusions, "ignore the exclusion list KORVEX.XCL"},
    {"/Z", "", &RunOptions::mapDriveD, "read file-area paths on D: as \\D\\..."},
};

constexpr std::size_t helpNameWidth = 6;

// n x 1000 as whole bytes. A limit below 1000 stays below it, so that the trim
// still refuses it; a huge number is held at a limit no log reaches.
std::int64_t trimBytes(double thousands) {
    constexpr double largest = 1e18;
    double bytes = std::min(thousands * 1000.0, largest);
    // 0.9999 gives 999.9, which floor makes 999 where rounding would make 1000; 1.0006 gives
    // 1000.6 and rounds to 1001. The bounds keep both conversions within 64 bits.
    return bytes < 1000.0 ? static_cast<std::int64_t>(std::max(std::floor(bytes), -largest)) : std::llround(bytes);
}

}  // namespace

std::span<const SwitchEntry> switchList() { return switches; }

std::string switchHelp() {
    std::string lines;
    for (const auto& entry : switches) {
        lines += "  " + padRight(std::string(entry.text) + entry.argument, helpNameWidth) + entry.help + "\n";
    }
    return lines;
}

std::string commandTail(const std::vector<std::string>& arguments) {
    std::string joined;
    for (const auto& argument : arguments) {
        if (!joined.empty()) joined += ' ';
        joined += argument;
    }
    return upper(trimLeft(joined));
}

RunOptions readSwitches(const std::string& tail) {
    RunOptions options;
    for (const auto& entry : switches) {
        if (entry.flag != nullptr) options.*entry.flag = contains(tail, entry.text);
    }
    if (auto at = tail.find("/H"); at != std::string::npos) {
        // At most two characters are taken, so "/H0512" reads as 05. When "/H" ends the tail,
        // substr gives an empty string and does not throw.
        options.mailRunHour = static_cast<int>(basicVal(tail.substr(at + 2, 2)));
    }
    if (auto at = tail.find("/T"); at != std::string::npos) {
        options.trimLimit = trimBytes(basicVal(tail.substr(at + 2)));
    }
    return options;
}

}  // namespace korvex
