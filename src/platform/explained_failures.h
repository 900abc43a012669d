#pragma once
#include <memory>

#include "platform/file_system.h"

namespace korvex {

// A file system whose failed file operations carry, in Failure::explanation,
// how their path resolved (FileSystem::explainPath), so that the error trap
// can name the cause. Every call goes to the given file system.
std::unique_ptr<FileSystem> withExplainedFailures(std::unique_ptr<FileSystem> files);

}  // namespace korvex
