#pragma once
// The target of a staged rewrite: what it was when the rewrite was staged,
// whether it still is, and the rename that ends the rewrite (at the commit,
// or when a recovery finishes a whole commit record), carrying over what
// another program appended to the target meanwhile.
#include <cstdint>
#include <string>

#include "platform/file_system.h"
#include "platform/journal_records.h"

namespace korvex {

// The target as it is now: its length, time of change and a checksum of its
// last bytes before the basis (-1: before its end).
TargetIdentity identityOf(FileSystem& host, const std::string& target, std::int64_t basis);

// Whether the target is still what the staged rewrite was made from: a
// rewrite made from its first bytes holds while those bytes stand (what was
// appended after them is carried over), any other while the target is as
// it was.
bool stillTheBasis(FileSystem& host, const std::string& target, const TargetIdentity& identity);

// The staged content gets what its target gained past the point it reaches:
// appended by the BBS since the rewrite was made. Returns how far into the
// target it reaches now.
std::int64_t carryOver(FileSystem& host, InFile& target, std::int64_t from, const std::string& staged);

// One rename of a whole commit record, made once: a staged file that is gone
// was renamed before. A target that changed otherwise than by appends since
// the check keeps its content; the staged copy goes.
void finishRename(FileSystem& host, const CommitEntry& entry, const std::string& staged);

}  // namespace korvex
