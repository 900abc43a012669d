/*
 * Records what a rewrite's target looked like, checks it again later, and renames the staged copy
 * over it. identityOf makes the record, stillTheBasis compares it with a fresh one, and
 * finishRename acts on the answer.
 */
#include "platform/staged_rename.h"

#include <algorithm>

#include "platform/carried_rename.h"

namespace korvex {
namespace {

// The bytes of a target's end whose checksum tells it again.
constexpr std::size_t tailBytes = 64;

std::string tailBefore(FileSystem& host, const std::string& path, std::int64_t end) {
    // An end of 100 gives bytes 36 to 99; an end of 10 gives bytes 0 to 9.
    std::int64_t start = std::max<std::int64_t>(end - static_cast<std::int64_t>(tailBytes), 0);
    auto file = host.openRead(path);
    return checksumOf(file->readAt(start, static_cast<std::size_t>(end - start)));
}

}  // namespace

TargetIdentity identityOf(FileSystem& host, const std::string& target, std::int64_t basis) {
    TargetIdentity identity;
    identity.basis = basis;
    if (!host.exists(target) || host.directoryExists(target)) return identity;
    identity.length = host.length(target);
    identity.modified = host.modificationTime(target);
    // A target that has shrunk below the basis is summed before its present end; the length check
    // in stillTheBasis then refuses it.
    identity.tail = tailBefore(host, target, basis >= 0 ? std::min(basis, identity.length) : identity.length);
    return identity;
}

bool stillTheBasis(FileSystem& host, const std::string& target, const TargetIdentity& identity) {
    TargetIdentity now = identityOf(host, target, identity.basis);
    // Without a basis, or without a target at the time, nothing may have changed, not even by
    // appends.
    if (identity.basis < 0 || identity.length < 0) {
        return now.length == identity.length && now.modified == identity.modified && now.tail == identity.tail;
    }
    return now.length >= identity.basis && now.tail == identity.tail;
}

std::int64_t carryOver(FileSystem& host, InFile& target, std::int64_t from, const std::string& staged) {
    if (target.size() <= from) return from;
    return appendRest(host, target, from, staged);
}

void finishRename(FileSystem& host, const CommitEntry& entry, const std::string& staged) {
    if (!host.exists(staged)) return;
    if (!stillTheBasis(host, entry.target, entry.identity)) {
        host.discard(staged);
        return;
    }
    if (entry.from < 0 || !host.exists(entry.target)) {
        host.renameOver(staged, entry.target);
        return;
    }
    auto old = host.openRead(entry.target);
    // The staged file may already have got carried bytes since the record. With from 1000, a
    // recorded length of 800 and 850 now, 50 bytes were carried and the copy reaches 1050.
    std::int64_t reached = entry.from + (host.length(staged) - entry.stagedLength);
    renameCarrying(host, *old, reached, staged, entry.target);
}

}  // namespace korvex
