#pragma once
// The host's whole-file locks: released by the system when the process ends,
// however it ends. POSIX hosts use flock; another host supplies its own
// (LockFileEx on Windows) behind the same two calls.
#include <memory>
#include <string>

#include "platform/file_system.h"

namespace korvex {

std::unique_ptr<FileLock> lockHostFile(const std::string& hostPath);
bool hostFileLocked(const std::string& hostPath);

}  // namespace korvex
