#pragma once
// The parts of a DOS path, worked out from its text alone: the drive letter,
// the folder and the last component, and DOS name patterns.
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace korvex {

// The drive letter in upper case when the path begins with a letter and
// ":".
std::optional<char> driveLetterOf(std::string_view path);

// The last component of a DOS path: what follows its last "\", "/" or ":".
std::string_view lastComponent(std::string_view path);

// The folder of a DOS path with its last "\", "/" or ":", "" for a bare
// name: a file name appended to it names a file beside the path's.
std::string folderWithSeparator(std::string_view path);

// The folder of a DOS path without its last "\" or "/" (a drive keeps its
// ":"), "" for a bare name.
std::string_view folderOf(std::string_view path);

// Folder part (with its drive or root) and the last component, for a look-up
// of names in that folder.
std::pair<std::string_view, std::string_view> splitFolderAndName(std::string_view path);

// A DOS name pattern ("*" and "?", letters folded) against a file name.
bool dosNameMatches(std::string_view pattern, std::string_view name);

}  // namespace korvex
