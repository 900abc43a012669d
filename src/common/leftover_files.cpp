/*
 * Frees a temporary name by renaming the file found under it, so its content survives.
 * keepLeftover looks first for the file it stood for and asks firstFreeName for a numbered name
 * only when that file exists. isKeptLeftoverName tests a name for the same pattern without looking
 * at the disk.
 */
#include "common/leftover_files.h"

#include <algorithm>

#include "platform/bytes.h"
#include "platform/dos_path.h"
#include "platform/failure.h"

namespace korvex {
namespace {

constexpr int lastKeptNumber = 999;
constexpr std::size_t numberWidth = 3;

// The path without the extension of its last component (nor its dot).
std::string_view withoutExtension(std::string_view path) {
    std::string_view name = lastComponent(path);
    std::size_t dot = name.rfind('.');
    // Only a dot in the last component counts, so one in a folder name is left alone. For
    // "A\$TMP.TMP" this is 10 - 8 + 4 = 6 characters, "A\$TMP".
    return dot == std::string_view::npos ? path : path.substr(0, path.size() - name.size() + dot);
}

std::string numbered(std::string_view stem, int number) {
    std::string text = digits(number);
    // 7 becomes "007". A number of more than three digits would make the unsigned subtraction
    // wrap, which lastKeptNumber rules out.
    return std::string(stem) + "." + std::string(numberWidth - text.size(), '0') + text;
}

std::string firstFreeName(RunContext& context, const std::string& leftover) {
    std::string_view stem = withoutExtension(leftover);
    for (int number = 1; number <= lastKeptNumber; ++number) {
        std::string candidate = numbered(stem, number);
        if (!context.files.exists(candidate)) return candidate;
    }
    fail(situation::fileAlreadyExists, "no free name to keep " + leftover);
}

}  // namespace

LeftoverOutcome keepLeftover(RunContext& context, const std::string& leftover, const std::string& original) {
    if (!context.files.exists(leftover)) return LeftoverOutcome::none;
    if (!context.files.exists(original)) {
        // Renamed before the log line is written, so the log reports only a move that was made.
        context.files.rename(leftover, original);
        context.log.message(" Left-over " + leftover + " of an earlier run restored as " + original +
                            ", which was missing");
        return LeftoverOutcome::restored;
    }
    std::string kept = firstFreeName(context, leftover);
    context.files.rename(leftover, kept);
    context.log.message(" Left-over " + leftover + " of an earlier run kept as " + kept);
    return LeftoverOutcome::keptAside;
}

bool isKeptLeftoverName(std::string_view name, std::string_view leftoverName) {
    std::string_view stem = withoutExtension(leftoverName);
    // The exact length, 4 + 1 + 3 for "$TMP.001", guarantees that the dot and three characters are
    // there to be read below.
    if (name.size() != stem.size() + 1 + numberWidth || !equalFolded(name.substr(0, stem.size()), stem)) return false;
    std::string_view dotAndNumber = name.substr(stem.size());
    return dotAndNumber[0] == '.' &&
           std::all_of(dotAndNumber.begin() + 1, dotAndNumber.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace korvex
