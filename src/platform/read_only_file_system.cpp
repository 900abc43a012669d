/*
 * Lets code that changes files run without changing them: writers get a working OutFile whose
 * bytes vanish, and the other changing calls return at once. A whole replaceFile therefore runs
 * its write callback to the end, yet the target keeps its old content.
 */
#include "platform/read_only_file_system.h"

#include "platform/forwarding_file_system.h"

namespace korvex {
namespace {

class DiscardingOutFile final : public OutFile {
public:
    void write(std::string_view) override {}
    void flush() override {}
    void flushToDisk() override {}
};

// Reads go through; every call that would change the disk does nothing.
class ReadOnlyFileSystem final : public ForwardingFileSystem {
public:
    using ForwardingFileSystem::ForwardingFileSystem;
    // The path is not looked at, so opening creates nothing, and a later read of the same path
    // still goes to the host's own file.
    std::unique_ptr<OutFile> openWrite(std::string_view) override { return std::make_unique<DiscardingOutFile>(); }
    std::unique_ptr<OutFile> openAppend(std::string_view) override { return std::make_unique<DiscardingOutFile>(); }
    void rename(std::string_view, std::string_view) override {}
    void renameOver(std::string_view, std::string_view) override {}
    void remove(std::string_view) override {}
    void discard(std::string_view) noexcept override {}
    void truncate(std::string_view, std::int64_t) override {}
    void syncDirectory(std::string_view) override {}
    void makeDirectory(std::string_view) override {}
    void removeDirectory(std::string_view) override {}
};

}  // namespace

std::unique_ptr<FileSystem> makeReadOnlyFileSystem(FileSystem& host) {
    return std::make_unique<ReadOnlyFileSystem>(host);
}

}  // namespace korvex
