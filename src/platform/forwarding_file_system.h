/*
 * Serves as a base for file systems that alter some calls: a derived class overrides those and
 * inherits plain forwarding for the others defined here. Paths, results and failures pass through
 * untouched, and the class keeps no state besides the reference to its host.
 */
#pragma once
// A file system that hands every call to another one; a file service that
// changes a few calls (the journal, the tests' faulty file systems) derives
// from it.
#include "platform/file_system.h"

namespace korvex {

class ForwardingFileSystem : public FileSystem {
public:
    // The host is not owned and must outlive this object.
    explicit ForwardingFileSystem(FileSystem& host) : host_(host) {}
    std::unique_ptr<InFile> openRead(std::string_view path) override { return host_.openRead(path); }
    // The returned file is the host's own object, so later writes to it do not pass through this
    // class; a derived class that must see them has to wrap it.
    std::unique_ptr<OutFile> openWrite(std::string_view path) override { return host_.openWrite(path); }
    std::unique_ptr<OutFile> openAppend(std::string_view path) override { return host_.openAppend(path); }
    // The base's exists is built on find, so overriding find changes both.
    std::vector<std::string> find(std::string_view pattern) override { return host_.find(pattern); }
    bool directoryExists(std::string_view path) override { return host_.directoryExists(path); }
    std::int64_t length(std::string_view path) override { return host_.length(path); }
    void rename(std::string_view from, std::string_view to) override { host_.rename(from, to); }
    void renameOver(std::string_view from, std::string_view to) override { host_.renameOver(from, to); }
    void remove(std::string_view path) override { host_.remove(path); }
    void discard(std::string_view path) noexcept override { host_.discard(path); }
    void truncate(std::string_view path, std::int64_t length) override { host_.truncate(path, length); }
    // The base version does nothing, so without this override the request would never reach the
    // host.
    void forceAhead(std::string_view path) override { host_.forceAhead(path); }
    void syncDirectory(std::string_view path) override { host_.syncDirectory(path); }
    void makeDirectory(std::string_view path) override { host_.makeDirectory(path); }
    std::int64_t modificationTime(std::string_view path) override { return host_.modificationTime(path); }
    std::unique_ptr<FileLock> tryLock(std::string_view path) override { return host_.tryLock(path); }
    bool lockHeld(std::string_view path) override { return host_.lockHeld(path); }
    void removeDirectory(std::string_view path) override { host_.removeDirectory(path); }
    std::string currentDirectory() override { return host_.currentDirectory(); }
    void changeDirectory(std::string_view path) override { host_.changeDirectory(path); }
    std::string hostPath(std::string_view path) override { return host_.hostPath(path); }
    std::string explainPath(std::string_view path) override { return host_.explainPath(path); }

protected:
    // Open to derived classes, so that an override can do its own work around the host's call.
    FileSystem& host_;
};

}  // namespace korvex
