/*
 * Cuts DOS paths apart and matches name patterns on their text, without asking whether anything
 * exists. The views returned point into the caller's string, which must outlive them. A pattern
 * that holds a dot is split at its last dot, as the name is, and the two halves are matched
 * separately.
 */
#include "platform/dos_path.h"

#include "platform/bytes.h"

namespace korvex {
namespace {

constexpr std::string_view dosSeparators = "\\/:";

// Only the last "*" is remembered. On a mismatch it takes in one more character and matching
// resumes behind it: "A*C" against "ABCBC" first reaches the "C" in third place with text left
// over, then widens the "*" to "BCB".
bool globMatches(std::string_view pattern, std::string_view name) {
    std::size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || upperChar(pattern[p]) == upperChar(name[n]))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    // DOS pads a name part with blanks, which "?" matches too.
    while (p < pattern.size() && (pattern[p] == '*' || pattern[p] == '?')) ++p;
    return p == pattern.size();
}

std::pair<std::string_view, std::string_view> splitExtension(std::string_view name) {
    auto dot = name.rfind('.');
    // A leading dot starts no extension: ".profile" is all base.
    if (dot == std::string_view::npos || dot == 0) return {name, {}};
    return {name.substr(0, dot), name.substr(dot + 1)};
}

}  // namespace

std::optional<char> driveLetterOf(std::string_view path) {
    if (path.size() < 2 || path[1] != ':') return std::nullopt;
    char letter = upperChar(path[0]);
    if (letter < 'A' || letter > 'Z') return std::nullopt;
    return letter;
}

std::string_view lastComponent(std::string_view path) {
    std::size_t cut = path.find_last_of(dosSeparators);
    return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

std::string folderWithSeparator(std::string_view path) {
    std::size_t cut = path.find_last_of(dosSeparators);
    return cut == std::string_view::npos ? std::string() : std::string(path.substr(0, cut + 1));
}

std::string_view folderOf(std::string_view path) {
    std::size_t cut = path.find_last_of(dosSeparators);
    if (cut == std::string_view::npos) return {};
    return path.substr(0, path[cut] == ':' ? cut + 1 : cut);
}

std::pair<std::string_view, std::string_view> splitFolderAndName(std::string_view path) {
    std::size_t cut = path.find_last_of("\\/");
    if (cut == std::string_view::npos) {
        if (path.size() >= 2 && path[1] == ':') return {path.substr(0, 2), path.substr(2)};
        return {{}, path};
    }
    std::string_view folder = path.substr(0, cut);
    // A root keeps its separator, so "C:\FILE" gives "C:\" and stays distinct from "C:FILE", which
    // gives "C:" above.
    if (folder.empty() || (folder.size() == 2 && folder[1] == ':')) folder = path.substr(0, cut + 1);
    return {folder, path.substr(cut + 1)};
}

bool dosNameMatches(std::string_view pattern, std::string_view name) {
    if (pattern == "*.*" || pattern == "*") return true;
    auto [patternBase, patternExtension] = splitExtension(pattern);
    auto [nameBase, nameExtension] = splitExtension(name);
    // Without a dot the pattern meets the whole name, extension included: "READ*" matches
    // "README.TXT", but "README" does not.
    if (pattern.find('.') == std::string_view::npos) return globMatches(pattern, name);
    return globMatches(patternBase, nameBase) && globMatches(patternExtension, nameExtension);
}

}  // namespace korvex
