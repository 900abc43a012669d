#pragma once
// The settings korvex takes from its environment, all read here: how early
// ends are told apart in the exit code, the scanner's signatures, and the
// bounds of the outside programs that check uploads.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/command_interpreter.h"

namespace korvex {

struct Settings {
    bool distinctExitCodes = false;  // KORVEX_EXIT_CODES=distinct
    ProgramRules programs;           // KORVEX_PROGRAM_SECONDS, KORVEX_UPLOAD_MAX_*, KORVEX_SCAN_DATABASE
    // A value that could not be read, and what was taken instead.
    std::vector<std::string> problems;
};

// The value of an environment variable, nothing when it is not set.
using EnvironmentLookup = std::function<std::optional<std::string>(std::string_view name)>;

Settings readSettings(const EnvironmentLookup& lookup);
// From the environment of this process.
Settings readEnvironmentSettings();

// "2147483648", "2G", "150M", "512K": a number of bytes, the letter a power
// of 1024; nothing for anything else.
std::optional<std::int64_t> parseByteCount(std::string_view text);

// 2147483648 as "2 GiB", 1000 as "1000 bytes": the largest unit that divides it.
std::string byteCountText(std::int64_t bytes);

}  // namespace korvex
