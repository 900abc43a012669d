/*
 * Turns environment variables into a Settings value and converts byte counts to and from text.
 * readSettings gets its values through a lookup function, which readEnvironmentSettings ties to
 * getenv. A numeric setting that cannot be used keeps its default and adds a sentence to problems,
 * so reading goes on with the next one.
 */
#include "config/settings.h"

#include <cstdlib>
#include <limits>

#include "platform/bytes.h"

namespace korvex {
namespace {

constexpr std::int64_t kibibyte = 1024;

struct ByteUnit {
    char letter;
    std::int64_t size;
    const char* name;
};
// Largest unit first: byteCountText takes the first that divides, and 2147483648 divides by KiB as
// well as by GiB.
constexpr ByteUnit byteUnits[] = {{'T', kibibyte * kibibyte * kibibyte * kibibyte, "TiB"},
                                  {'G', kibibyte * kibibyte * kibibyte, "GiB"},
                                  {'M', kibibyte * kibibyte, "MiB"},
                                  {'K', kibibyte, "KiB"}};

std::optional<std::int64_t> parseCount(std::string_view text) {
    // Fifteen digits stay below 10^15, so the sum in the loop cannot overflow 64 bits. Signs and
    // blanks fail the digit test.
    if (text.empty() || text.size() > 15) return std::nullopt;
    std::int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// A setting of whole positive numbers: the value read, or the default with a
// problem noted.
template <typename Parse>
std::int64_t positiveSetting(const EnvironmentLookup& lookup, std::string_view name, std::int64_t fallback,
                             Parse parse, std::vector<std::string>& problems, bool* given = nullptr) {
    std::optional<std::string> text = lookup(name);
    if (!text) return fallback;
    std::optional<std::int64_t> value = parse(trim(*text));
    if (!value || *value <= 0) {
        problems.push_back(std::string(name) + "=\"" + *text + "\" is not a number above 0; " +
                           std::to_string(fallback) + " is used");
        return fallback;
    }
    // Reached for an accepted value alone; a refused one leaves the flag as it was and returns the
    // default.
    if (given != nullptr) *given = true;
    return *value;
}

}  // namespace

std::optional<std::int64_t> parseByteCount(std::string_view text) {
    std::int64_t unit = 1;
    if (!text.empty()) {
        for (const ByteUnit& candidate : byteUnits) {
            if (upperChar(text.back()) != candidate.letter) continue;
            unit = candidate.size;
            text.remove_suffix(1);
            break;
        }
    }
    std::optional<std::int64_t> count = parseCount(text);
    // Dividing the maximum avoids an overflowing product: for T the highest count is 8388607, so
    // "8388608T" is refused. "G" alone fails too, as no digits are left.
    if (!count || *count > std::numeric_limits<std::int64_t>::max() / unit) return std::nullopt;
    return *count * unit;
}

std::string byteCountText(std::int64_t bytes) {
    for (const ByteUnit& unit : byteUnits) {
        // Zero divides by every unit and would read "0 TiB" without the first test. 1572864 is no
        // whole number of MiB and gives "1536 KiB".
        if (bytes > 0 && bytes % unit.size == 0) return std::to_string(bytes / unit.size) + " " + unit.name;
    }
    return std::to_string(bytes) + " bytes";
}

Settings readSettings(const EnvironmentLookup& lookup) {
    Settings settings;
    settings.distinctExitCodes = lookup("KORVEX_EXIT_CODES") == std::optional<std::string>("distinct");
    ProgramRules& rules = settings.programs;
    rules.seconds = positiveSetting(lookup, "KORVEX_PROGRAM_SECONDS", rules.seconds, parseCount, settings.problems);
    rules.uploadMaxBytes = positiveSetting(lookup, "KORVEX_UPLOAD_MAX_BYTES", rules.uploadMaxBytes, parseByteCount,
                                           settings.problems, &rules.uploadMaxBytesGiven);
    rules.uploadMaxFiles =
        positiveSetting(lookup, "KORVEX_UPLOAD_MAX_FILES", rules.uploadMaxFiles, parseCount, settings.problems);
    rules.scanDatabase = lookup("KORVEX_SCAN_DATABASE").value_or("");
    return settings;
}

Settings readEnvironmentSettings() {
    return readSettings([](std::string_view name) -> std::optional<std::string> {
        // getenv needs a terminated string, which a string_view does not promise.
        const char* value = std::getenv(std::string(name).c_str());
        if (value == nullptr) return std::nullopt;
        return std::string(value);
    });
}

}  // namespace korvex
