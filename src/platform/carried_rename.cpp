#include "platform/carried_rename.h"

#include <chrono>
#include <thread>

#include "platform/failure.h"

namespace korvex {
namespace {

// Appends the bytes of source from offset from to its end to out, a block at
// a time, and forces them to disk; the offset reached.
std::int64_t copyRest(InFile& source, std::int64_t from, OutFile& out) {
    source.seek(from);
    std::string block(1 << 16, '\0');
    for (std::size_t got; (got = source.read(block.data(), block.size())) > 0; from += static_cast<std::int64_t>(got)) {
        out.write(std::string_view(block).substr(0, got));
    }
    out.flushToDisk();
    return from;
}

}  // namespace

std::int64_t appendRest(FileSystem& fs, InFile& source, std::int64_t from, std::string_view path) {
    return copyRest(source, from, *fs.openAppend(path));
}

namespace {

using Clock = std::chrono::steady_clock;

// How long a writer that has a file open is waited for before the rename
// over it is made all the same.
constexpr std::chrono::seconds openWriterWait{2};
// How long writers that opened a file before its rename are waited for.
constexpr std::chrono::seconds lateWriterWait{3};
// Where a writer was met: how long after the rename one whose opening found
// the old name is waited for to show.
constexpr std::chrono::milliseconds settlingTime{2};
constexpr std::chrono::microseconds pollPause{100};

// The old file's bytes past carried, appended to the new one.
struct Carry {
    InFile& old;
    OutFile& next;
    std::int64_t carried;
    bool writerMet = false;  // the old file grew, or a writer was waited for

    void catchUp() {
        if (old.size() <= carried) return;
        carried = copyRest(old, carried, next);
        writerMet = true;
    }
};

// The last bytes carried and the rename made with writers kept out of the
// old file where the host can.
void renameKeepingWritersOut(FileSystem& fs, Carry& carry, std::string_view from, std::string_view to) {
    const auto giveUp = Clock::now() + openWriterWait;
    for (;;) {
        carry.catchUp();
        InFile::WritersOut out = carry.old.keepWritersOut();
        const bool patient = Clock::now() < giveUp;
        if (out == InFile::WritersOut::writerHasItOpen && patient) {
            carry.writerMet = true;
            std::this_thread::sleep_for(pollPause);
            continue;
        }
        if (out != InFile::WritersOut::kept) break;
        carry.catchUp();
        if (carry.old.writerWaiting() && patient) {
            carry.writerMet = true;
            carry.old.letWritersIn();
            continue;
        }
        fs.renameOver(from, to);
        carry.writerMet = carry.writerMet || carry.old.writerWaiting();
        carry.old.letWritersIn();
        return;
    }
    fs.renameOver(from, to);
}

// What writers that opened the old file before the rename write to it, until
// no one has it open for writing where the host tells, or once where not.
void carryLateWrites(Carry& carry) {
    const auto start = Clock::now();
    for (;;) {
        const auto waited = Clock::now() - start;
        // Asked before the carry: once nobody has it open for writing, no
        // one can write to it again, since its name is the new file's now.
        const bool writing = waited < lateWriterWait && carry.old.openForWriting();
        carry.catchUp();
        if (!writing && (!carry.writerMet || waited >= settlingTime)) return;
        std::this_thread::sleep_for(pollPause);
    }
}

}  // namespace

void renameCarrying(FileSystem& fs, InFile& old, std::int64_t carried, std::string_view from,
                    std::string_view to) {
    auto next = fs.openAppend(from);
    const bool guarded = next->keepOthersOut();
    Carry carry{old, *next, carried};
    renameKeepingWritersOut(fs, carry, from, to);
    carryLateWrites(carry);
    if (guarded) next->letOthersIn();
}

void FileSystem::replaceWith(std::string_view from, std::string_view to, std::int64_t basis) {
    if (basis < 0 || !exists(to)) {
        renameOver(from, to);
        return;
    }
    auto old = openRead(to);
    if (old->size() < basis) fail(situation::pathFileAccessError, "the file was changed while it was rewritten");
    renameCarrying(*this, *old, basis, from, to);
}

}  // namespace korvex
