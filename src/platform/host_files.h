#pragma once
// Files of this host through stdio and POSIX: the open files, the host error
// codes as situations, and the host's rename. The platform's own parts use
// these; the rest of the system sees only the FileSystem.
#include <filesystem>
#include <memory>
#include <string_view>

#include "platform/file_system.h"

namespace korvex::host_files {

inline constexpr std::string_view nullDevice = "/dev/null";

bool isDirectory(const std::filesystem::path& path);
bool entryExists(const std::filesystem::path& path);

// The failure for a host error code on path: a missing file whose folder is
// missing too is a missing path.
[[noreturn]] void failFromErrno(int code, const std::filesystem::path& path);

std::unique_ptr<InFile> openInFile(const std::filesystem::path& host);
// mode is "wb" (a file written anew) or "ab" (appended to).
std::unique_ptr<OutFile> openOutFile(const std::filesystem::path& host, const char* mode);

// A file that replaces another takes over its permission bits, and its
// owner and group where this process may give them.
void keepModeOf(const std::filesystem::path& replaced, const std::filesystem::path& replacement);

// The host's rename; a failure is reported on the source when it is missing,
// otherwise on the target, whose folder may be missing.
void moveEntry(const std::filesystem::path& source, const std::filesystem::path& target);

}  // namespace korvex::host_files
