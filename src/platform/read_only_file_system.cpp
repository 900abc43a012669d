#include "platform/read_only_file_system.h"

namespace korvex {
namespace {

class DiscardingOutFile final : public OutFile {
public:
    void write(std::string_view) override {}
    void flush() override {}
    void flushToDisk() override {}
};

class ReadOnlyFileSystem final : public FileSystem {
public:
    explicit ReadOnlyFileSystem(FileSystem& host) : host_(host) {}
    std::unique_ptr<InFile> openRead(std::string_view path) override { return host_.openRead(path); }
    std::unique_ptr<OutFile> openWrite(std::string_view) override { return std::make_unique<DiscardingOutFile>(); }
    std::unique_ptr<OutFile> openAppend(std::string_view) override { return std::make_unique<DiscardingOutFile>(); }
    std::vector<std::string> find(std::string_view pattern) override { return host_.find(pattern); }
    bool directoryExists(std::string_view path) override { return host_.directoryExists(path); }
    std::int64_t length(std::string_view path) override { return host_.length(path); }
    void rename(std::string_view, std::string_view) override {}
    void renameOver(std::string_view, std::string_view) override {}
    void remove(std::string_view) override {}
    void discard(std::string_view) noexcept override {}
    void makeDirectory(std::string_view) override {}
    void removeDirectory(std::string_view) override {}
    std::string currentDirectory() override { return host_.currentDirectory(); }
    void changeDirectory(std::string_view path) override { host_.changeDirectory(path); }
    std::string hostPath(std::string_view path) override { return host_.hostPath(path); }

private:
    FileSystem& host_;
};

}  // namespace

std::unique_ptr<FileSystem> makeReadOnlyFileSystem(FileSystem& host) {
    return std::make_unique<ReadOnlyFileSystem>(host);
}

}  // namespace korvex
