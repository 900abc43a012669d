#pragma once
// A power-loss model of the disk under a tree, as LevelDB's fault-injection
// test keeps one: what a file holds on the disk is only what it held at its
// last flush to disk, and a name in a folder (a new file, a rename, a
// removal) is only on the disk once that folder was synced. At the chosen
// operation (counted as the faulty file system counts them) the power is
// cut: the tree becomes what the disk holds, and the process ends at once.
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "platform/forwarding_file_system.h"

namespace korvex::test {

class PowerLossFileSystem final : public ForwardingFileSystem {
public:
    // The files under root are on the disk as they are now.
    PowerLossFileSystem(FileSystem& host, std::filesystem::path root);

    int cutAt = 0;       // 1-based number of the operation that meets the cut
    int operations = 0;  // operations so far

    // A file's content and what of it is on the disk.
    struct Content {
        std::string onDisk;
        std::filesystem::file_time_type changed{};  // the time of change on the disk
    };
    void operation();
    void flushedToDisk(const std::shared_ptr<Content>& content);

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
    std::shared_ptr<Content> contentOf(const std::string& hostPath);
    // A rename as the run sees it: the content goes with the name.
    void moveName(const std::string& source, const std::string& target);
    [[noreturn]] void cut();

    std::filesystem::path root_;
    std::map<std::string, std::shared_ptr<Content>> names_;        // the names as the run sees them
    std::map<std::string, std::shared_ptr<Content>> namesOnDisk_;  // the names on the disk
};

}  // namespace korvex::test
