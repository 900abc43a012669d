#pragma once
// A file system that forwards every call to another one and counts the
// operations that change something (opens for writing, writes, flushes,
// renames, removals, truncations, folder syncs). At a chosen operation it
// fails once, fails from then on, or stops the process dead with _exit, so
// that no destructor and no clean-up runs (a write stopped that way reaches
// the file half-done).
#include <functional>
#include <string>
#include <vector>

#include "support/forwarding_file_system.h"

namespace korvex::test {

enum class Fault { none, failOnce, failFromThenOn, stopDead };

class FaultyFileSystem : public ForwardingFileSystem {
public:
    explicit FaultyFileSystem(FileSystem& host) : ForwardingFileSystem(host) {}

    Fault fault = Fault::none;
    int at = 0;          // 1-based number of the operation that meets the fault
    int operations = 0;  // operations so far
    // Each operation as "name path", in order.
    std::vector<std::string> trail;

    // Counts one operation; throws or stops when it is the chosen one. A
    // write that stops first hands half of its bytes to `half`.
    void operation(std::string_view name, std::string_view path, const std::function<void()>& half = {});

    std::unique_ptr<OutFile> openWrite(std::string_view path) override;
    std::unique_ptr<OutFile> openAppend(std::string_view path) override;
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
};

// The index (1-based) of the first trail entry that begins with prefix and
// holds text, or 0.
int firstOperation(const std::vector<std::string>& trail, std::string_view prefix, std::string_view text = {});

}  // namespace korvex::test
