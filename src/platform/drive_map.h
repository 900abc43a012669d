#pragma once
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace korvex {

// KORVEX.DRV in the work folder: lines of a drive letter, ":", blanks and a
// host folder; blank lines and lines beginning with ";" are ignored. Lines
// that cannot be read are reported in problems (the first 20 by their text,
// the rest by their number); a line is read up to its first 64 KiB. A
// relative folder is taken from the work folder. A missing file is an empty
// map.
DriveMap loadDriveMap(const std::string& workFolder, std::vector<std::string>& problems);
// The same, noting in source which line mapped each drive.
DriveMap loadDriveMap(const std::string& workFolder, std::vector<std::string>& problems, DriveMapSource& source);

}  // namespace korvex
