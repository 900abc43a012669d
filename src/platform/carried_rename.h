#pragma once
// A rename over a file that other programs append to: what they append while
// the new content is made, and what a writer that had the old file open
// writes after the rename, goes to the new file, each writer's lines in
// their order.
#include <cstdint>
#include <string_view>

#include "platform/file_system.h"

namespace korvex {

// Appends the bytes of source from offset from to its end to the file at
// path, a block at a time, and forces them to disk; the offset reached.
std::int64_t appendRest(FileSystem& fs, InFile& source, std::int64_t from, std::string_view path);

// Renames from over to, old being to open for reading, of which from holds
// the first carried bytes: what to gained past them goes to from first, and
// what writers that opened to before the rename still write to it goes to
// the new file after it. Where the host can, writers are kept from opening
// the old file while its last bytes are carried and the rename is made (one
// that has it open is waited for, one that comes meanwhile is let in and the
// carry made again), and openings of the new file wait until the old one's
// late bytes are in it, so that every writer's lines stay in their order.
// Writers are waited for a few seconds at most.
void renameCarrying(FileSystem& fs, InFile& old, std::int64_t carried, std::string_view from,
                    std::string_view to);

}  // namespace korvex
