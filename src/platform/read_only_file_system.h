#pragma once
// A file system that reads through to another one and writes nothing: files
// opened for writing or appending swallow what they get, and renames,
// deletions and folder changes on disk do nothing. The current directory
// still changes, since it lives in memory.
#include <memory>

#include "platform/file_system.h"

namespace korvex {

std::unique_ptr<FileSystem> makeReadOnlyFileSystem(FileSystem& host);

}  // namespace korvex
