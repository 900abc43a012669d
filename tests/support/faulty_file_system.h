#pragma once
// The tests' one fault-injecting file system. It forwards every call to
// another file system and injects two kinds of fault:
// - a path fault: the calls of one kind on paths that hold a given part fail
//   with a given situation (a file that cannot be read, a file that cannot
//   be replaced, a disk on which writes fail);
// - a counted fault: it counts the operations that change something and, at
//   a chosen one, fails once, fails from then on, or stops the process dead
//   with _exit, so that no destructor and no clean-up runs (a write stopped
//   that way reaches the file half-done).
// What the disk itself keeps at a power loss is the other model,
// PowerLossFileSystem.
#include <functional>
#include <string>
#include <vector>

#include "platform/forwarding_file_system.h"

namespace korvex::test {

enum class Fault { none, failOnce, failFromThenOn, stopDead };

// Which calls of the file system fail, and with which situation.
struct PathFault {
    enum Kind { none, reading, replacing, wholeWrites, allWrites };
    Kind kind = none;
    // The calls on paths that hold this (upper case; a file to replace: that
    // end exactly, not its copies); empty: every path.
    std::string pathPart;
    int situation = 0;
};

// Which operations a counted fault counts.
enum class Counted {
    everyChange,     // openings for writing, writes, flushes, renames, removals, truncations, folder syncs
    treeChangesOnly  // openings for writing, renames, removals, truncations, folders made or removed
};

class FaultyFileSystem : public ForwardingFileSystem {
public:
    explicit FaultyFileSystem(FileSystem& host, PathFault pathFault = {})
        : ForwardingFileSystem(host), pathFault(std::move(pathFault)) {}

    PathFault pathFault;
    Fault fault = Fault::none;
    int at = 0;          // 1-based number of the operation that meets the fault
    Counted counted = Counted::everyChange;
    // Counting starts at the first counted call (or folder look-up) on a path
    // that holds this; empty: at once.
    std::string countFrom;
    int operations = 0;  // operations so far
    // Each operation as "name path", in order.
    std::vector<std::string> trail;

    // Counts one operation; throws or stops when it is the chosen one. A
    // write that stops first hands half of its bytes to `half`.
    void operation(std::string_view name, std::string_view path, std::string_view target = {},
                   const std::function<void()>& half = {});

    std::unique_ptr<InFile> openRead(std::string_view path) override;
    std::unique_ptr<OutFile> openWrite(std::string_view path) override;
    std::unique_ptr<OutFile> openAppend(std::string_view path) override;
    bool directoryExists(std::string_view path) override;
    void rename(std::string_view from, std::string_view to) override;
    void renameOver(std::string_view from, std::string_view to) override;
    void remove(std::string_view path) override;
    void discard(std::string_view path) noexcept override;
    void truncate(std::string_view path, std::int64_t length) override;
    void syncDirectory(std::string_view path) override;
    void makeDirectory(std::string_view path) override;
    void removeDirectory(std::string_view path) override;

private:
    bool failing() const;
    bool hits(PathFault::Kind kind, std::string_view path) const;
    void noteSeen(std::string_view path);
    bool counting_ = false;
};

// The index (1-based) of the first trail entry that begins with prefix and
// holds text, or 0.
int firstOperation(const std::vector<std::string>& trail, std::string_view prefix, std::string_view text = {});

}  // namespace korvex::test
