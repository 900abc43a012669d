#pragma once
// The archive types the upload checker knows by an upload's extension: the
// commands that test and unpack each, and the scanner's command line.
#include <string>
#include <string_view>
#include <vector>

#include "config/host_data.h"

namespace korvex {

struct ArchiveType {
    std::string_view extension;
    std::string_view testCommand;
    std::string_view extractCommand;
};

inline constexpr std::string_view scanCommand = "SCAN /A /NOMEM /NOEXPIRE *.*";

// The type of an extension (with its "."), in any letter case as DOS reads
// it; none for any other extension, whose uploads are copied instead of
// extracted.
const ArchiveType* archiveTypeOf(std::string_view extension);

// The programs the checker runs on a board of this archive type: those that
// test and unpack uploads of the type, pack into it, add its comment, and the
// scanner.
std::vector<std::string> programsOfArchiveType(const HostData& host);

}  // namespace korvex
