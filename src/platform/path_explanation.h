#pragma once
// The one line that says how a DOS path resolves on this host: the host
// path, the KORVEX.DRV line that mapped its drive (or why none did), and the
// first part of the host path that does not exist.
#include <string>
#include <string_view>

#include "platform/dos_path_resolver.h"
#include "platform/file_system.h"

namespace korvex {

std::string explainHostPath(std::string_view path, DosPathResolver& resolver, const DriveMapSource& source);

}  // namespace korvex
