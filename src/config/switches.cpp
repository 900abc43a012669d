#include "config/switches.h"

#include <cmath>

#include "common/bytes.h"

namespace korvex {
namespace {

struct FlagSwitch {
    const char* text;
    bool RunOptions::*option;
};

constexpr FlagSwitch flagSwitches[] = {
    {"/L", &RunOptions::listLocalLogons},  {"/D", &RunOptions::forceDownloadRecording},
    {"/R", &RunOptions::useUserFileNames}, {"/M", &RunOptions::markSysopUploads},
    {"/U", &RunOptions::uploadSwitch},     {"/F", &RunOptions::forceFresh},
    {"/ST", &RunOptions::saveTrimmed},     {"/A", &RunOptions::ignoreExclusions},
    {"/Z", &RunOptions::mapDriveD},        {"/T", &RunOptions::trimRequested},
};

}  // namespace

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
    for (const auto& flag : flagSwitches) options.*flag.option = contains(tail, flag.text);
    if (auto at = tail.find("/H"); at != std::string::npos) {
        options.mailRunHour = static_cast<int>(basicVal(tail.substr(at + 2, 2)));
    }
    if (auto at = tail.find("/T"); at != std::string::npos) {
        options.trimLimit = std::llround(basicVal(tail.substr(at + 2)) * 1000.0);
    }
    return options;
}

}  // namespace korvex
