// The FileSystem of this host: DOS paths resolved to host paths
// (DosPathResolver), the files opened through host_files, and the DOS rules
// for finding, renaming and removing entries.
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/bytes.h"
#include "platform/dos_path.h"
#include "platform/dos_path_resolver.h"
#include "platform/explained_failures.h"
#include "platform/failure.h"
#include "platform/file_system.h"
#include "platform/host_file_lock.h"
#include "platform/host_files.h"
#include "platform/path_explanation.h"

namespace korvex {
namespace fs = std::filesystem;

namespace {

using host_files::entryExists;
using host_files::failFromErrno;
using host_files::isDirectory;

// The methods that rename, remove or make entries first drop the kept paths with treeChanged, then
// resolve their own paths anew, and make the change inside listings().change, whose pairs name an
// entry and whether it is there afterwards. The opens for writing and tryLock leave the kept paths
// alone, as they can add a file but take none away.
class HostFileSystem final : public FileSystem {
public:
    HostFileSystem(std::string currentDirectory, DriveMap drives, DriveMapSource source)
        : paths_(currentDirectory, drives), source_(std::move(source)) {}

    std::unique_ptr<InFile> openRead(std::string_view path) override {
        fs::path host = paths_.resolve(path);
        // POSIX lets fopen open a folder for reading and fails only at the first read, so a folder
        // is turned down here.
        if (isDirectory(host)) fail(situation::pathFileAccessError, host.string());
        return host_files::openInFile(host);
    }
    std::unique_ptr<OutFile> openWrite(std::string_view path) override {
        return openNamed(paths_.resolve(path), "wb");
    }
    // The log files take one line at a time; their host paths are kept until
    // the next change to the tree, so that each line costs one open.
    std::unique_ptr<OutFile> openAppend(std::string_view path) override {
        std::string key(path);
        auto known = appendTargets_.find(key);
        // The key is the path as the caller wrote it, so two spellings of one file have two
        // entries. An entry is stored after the open went through, so a first open that fails
        // leaves none.
        fs::path host = known != appendTargets_.end() ? known->second : paths_.resolve(path);
        auto file = openNamed(host, "ab");
        appendTargets_[key] = host;
        return file;
    }

    std::vector<std::string> find(std::string_view pattern) override {
        auto [folderPart, namePattern] = splitFolderAndName(pattern);
        if (namePattern.empty()) return {};
        // The device is found under any folder, even one that does not exist, as this comes before
        // the folder is resolved.
        if (equalFolded(namePattern, "NUL")) return {std::string(namePattern)};
        auto folder = folderPart.empty() ? std::optional<fs::path>(paths_.currentDirectory())
                                         : paths_.tryResolve(folderPart);
        if (!folder) return {};
        std::error_code ec;
        bool plainName = namePattern.find_first_of("*?") == std::string_view::npos;
        // A plain name stored exactly as written costs one look at the host; only otherwise is the
        // folder's listing searched.
        if (plainName && fs::is_regular_file(*folder / std::string(namePattern), ec)) return {std::string(namePattern)};
        if (plainName) return foundInListing(*folder, namePattern);
        std::vector<std::string> names;
        // An error, in opening the folder or part-way, ends the loop, and the names gathered so
        // far are returned. The type check has an error code of its own, so that one unreadable
        // entry is skipped without stopping the search.
        for (fs::directory_iterator it(*folder, ec), end; !ec && it != end; it.increment(ec)) {
            std::string name = it->path().filename().string();
            std::error_code typeError;
            if (it->is_regular_file(typeError) && dosNameMatches(namePattern, name)) names.push_back(name);
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    bool directoryExists(std::string_view path) override {
        auto host = paths_.tryResolve(path);
        return host && isDirectory(*host);
    }

    std::int64_t length(std::string_view path) override {
        fs::path host = paths_.resolve(path);
        std::error_code ec;
        auto size = fs::file_size(host, ec);
        if (ec) failFromErrno(ec.value(), host);
        return static_cast<std::int64_t>(size);
    }

    void rename(std::string_view from, std::string_view to) override {
        treeChanged();
        fs::path source = paths_.resolve(from);
        fs::path target = paths_.resolve(to);
        if (!entryExists(source)) failFromErrno(ENOENT, source);
        std::error_code ec;
        // An existing target is refused unless it is the same file as the source, as when a host
        // that ignores case is asked to change A.TXT to a.txt.
        if (entryExists(target) && !fs::equivalent(source, target, ec)) {
            fail(situation::fileAlreadyExists, target.string());
        }
        listings().change({{source, false}, {target, true}}, [&] { host_files::moveEntry(source, target); });
    }

    // The new file keeps the old one's mode.
    void renameOver(std::string_view from, std::string_view to) override {
        treeChanged();
        fs::path target = paths_.resolve(to);
        fs::path source = paths_.resolve(from);
        // This comes before the move, which puts the new file in the old one's place and leaves no
        // old mode to read.
        host_files::keepModeOf(target, source);
        listings().change({{source, false}, {target, true}}, [&] { host_files::moveEntry(source, target); });
    }

    void remove(std::string_view path) override {
        treeChanged();
        fs::path host = paths_.resolve(path);
        // Hosts differ in the error unlink gives for a folder, EISDIR or EPERM, and failFromErrno
        // turns these into different situations; the check gives one answer for both.
        if (isDirectory(host)) fail(situation::pathFileAccessError, host.string());
        listings().change({{host, false}}, [&] {
            if (::unlink(host.c_str()) != 0) failFromErrno(errno, host);
        });
    }

    void discard(std::string_view path) noexcept override {
        treeChanged();
        try {
            fs::path host = paths_.resolve(path);
            listings().change({{host, false}}, [&] {
                std::error_code ec;
                // A missing file is no error here and other failures are dropped; the journal's
                // undo relies on this for files that were recorded but not made.
                fs::remove(host, ec);
            });
        } catch (const Failure&) {
            // A path that cannot be resolved holds no file to remove.
        }
    }

    void truncate(std::string_view path, std::int64_t length) override {
        treeChanged();
        fs::path host = paths_.resolve(path);
        // A length past the end would lengthen the file with zero bytes, so a caller that only
        // means to cut compares with length first.
        if (::truncate(host.c_str(), static_cast<off_t>(length)) != 0) failFromErrno(errno, host);
    }

    void syncDirectory(std::string_view path) override {
        fs::path host = paths_.resolve(path);
        int folder = ::open(host.c_str(), O_RDONLY | O_DIRECTORY);
        if (folder < 0) failFromErrno(errno, host);
        // Forcing the folder is what makes a new, renamed or removed name survive a power loss. A
        // file system that cannot sync a folder answers EINVAL, which is let pass below; the code
        // is kept because close may overwrite errno.
        int result = ::fsync(folder);
        int code = errno;
        ::close(folder);
        if (result != 0 && code != EINVAL) failFromErrno(code, host);
    }

    std::int64_t modificationTime(std::string_view path) override {
        fs::path host = paths_.resolve(path);
        struct stat st {};
        if (::stat(host.c_str(), &st) != 0) failFromErrno(errno, host);
        // Nanoseconds since the epoch: 5 s and 20 ns give 5000000020.
        return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    }

    std::unique_ptr<FileLock> tryLock(std::string_view path) override {
        fs::path host = paths_.resolve(path);
        std::unique_ptr<FileLock> lock;
        // lockHostFile creates the file when it is missing, so the entry is noted as present even
        // when another run holds the lock and the result is null.
        listings().change({{host, true}}, [&] { lock = lockHostFile(host.string()); });
        return lock;
    }

    bool lockHeld(std::string_view path) override {
        auto host = paths_.tryResolve(path);
        return host && hostFileLocked(host->string());
    }

    void makeDirectory(std::string_view path) override {
        treeChanged();
        fs::path host = paths_.resolve(path);
        // DOS reports an existing directory as a path/file access error.
        if (entryExists(host)) fail(situation::pathFileAccessError, host.string());
        listings().change({{host, true}}, [&] {
            if (::mkdir(host.c_str(), 0777) != 0) failFromErrno(errno, host);
        });
    }

    void removeDirectory(std::string_view path) override {
        treeChanged();
        fs::path host = paths_.resolve(path);
        // An ENOENT from rmdir would become fileNotFound when the parent folder exists; a missing
        // folder is reported as a missing path instead.
        if (!entryExists(host)) fail(situation::pathNotFound, host.string());
        listings().change({{host, false}}, [&] {
            if (::rmdir(host.c_str()) != 0) failFromErrno(errno, host);
        });
    }

    std::string currentDirectory() override { return paths_.currentDirectory().string(); }

    void changeDirectory(std::string_view path) override {
        paths_.changeDirectory(path);
        // Relative paths in appendTargets_ were resolved against the old directory, so they go
        // once the change has succeeded.
        treeChanged();
    }

    std::string hostPath(std::string_view path) override { return paths_.resolve(path).string(); }

    std::string explainPath(std::string_view path) override { return explainHostPath(path, paths_, source_); }

private:
    FolderListings& listings() { return paths_.listings(); }

    // An open for writing that may make the file.
    std::unique_ptr<OutFile> openNamed(const fs::path& host, const char* mode) {
        // The listing needs an update only when one is kept for the folder and the file is new;
        // other opens go straight to the host.
        if (!listings().keeps(host.parent_path()) || entryExists(host)) return host_files::openOutFile(host, mode);
        std::unique_ptr<OutFile> file;
        listings().change({{host, true}}, [&] { file = host_files::openOutFile(host, mode); });
        return file;
    }

    // A search for a plain name not stored as written: the regular files
    // whose names match it.
    std::vector<std::string> foundInListing(const fs::path& folder, std::string_view name) {
        std::vector<std::string> names;
        for (const std::string& candidate : listings().namesOf(folder)) {
            std::error_code ec;
            // The name is compared first, so that only matching entries cost a look at the host.
            // On a host that tells case apart, several files can match one name.
            if (dosNameMatches(name, candidate) && fs::is_regular_file(folder / candidate, ec)) {
                names.push_back(candidate);
            }
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    // The host paths kept for the run are forgotten at every change to the tree.
    void treeChanged() {
        appendTargets_.clear();
        paths_.forgetFolders();
    }

    DosPathResolver paths_;
    DriveMapSource source_;
    std::map<std::string, fs::path, std::less<>> appendTargets_;
};

}  // namespace

std::unique_ptr<FileSystem> makeHostFileSystem(std::string currentDirectory, DriveMap drives, DriveMapSource source) {
    return withExplainedFailures(
        std::make_unique<HostFileSystem>(std::move(currentDirectory), std::move(drives), std::move(source)));
}

}  // namespace korvex
