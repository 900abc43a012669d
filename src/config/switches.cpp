#include "config/switches.h"

#include <algorithm>
#include <cmath>

#include "platform/bytes.h"

namespace korvex {
namespace {

constexpr SwitchEntry switches[] = {
    {"/L", "", &RunOptions::listLocalLogons},
    {"/D", "", &RunOptions::forceDownloadRecording},
    {"/R", "", &RunOptions::useUserFileNames},
    {"/M", "", &RunOptions::markSysopUploads},
    {"/H", "nn", nullptr},
    {"/U", "", &RunOptions::uploadSwitch},
    {"/F", "", &RunOptions::forceFresh},
    {"/T", "n", &RunOptions::trimRequested},
    {"/ST", "", &RunOptions::saveTrimmed},
    {"/A", "", &RunOptions::ignoreExclusions},
    {"/Z", "", &RunOptions::mapDriveD},
};

// n x 1000 as whole bytes. A limit below 1000 stays below it, so that the trim
// still refuses it; a huge number is held at a limit no log reaches.
std::int64_t trimBytes(double thousands) {
    constexpr double largest = 1e18;
    double bytes = std::min(thousands * 1000.0, largest);
    return bytes < 1000.0 ? static_cast<std::int64_t>(std::max(std::floor(bytes), -largest)) : std::llround(bytes);
}

}  // namespace

std::span<const SwitchEntry> switchList() { return switches; }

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
        options.mailRunHour = static_cast<int>(basicVal(tail.substr(at + 2, 2)));
    }
    if (auto at = tail.find("/T"); at != std::string::npos) {
        options.trimLimit = trimBytes(basicVal(tail.substr(at + 2)));
    }
    return options;
}

}  // namespace korvex
