#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/bytes.h"
#include "platform/explained_failures.h"
#include "platform/failure.h"
#include "platform/file_system.h"
#include "platform/host_file_lock.h"

namespace korvex {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view nullDevice = "/dev/null";

// Host error codes and the situation each stands for.
struct ErrnoSituation {
    int code;
    int situationNumber;
};
constexpr ErrnoSituation errnoSituations[] = {
    {ENOENT, situation::fileNotFound},      {ENOTDIR, situation::pathNotFound},
    {EACCES, situation::permissionDenied},  {EPERM, situation::permissionDenied},
    {EROFS, situation::permissionDenied},   {EEXIST, situation::fileAlreadyExists},
    {ENOTEMPTY, situation::pathFileAccessError}, {ENOSPC, situation::diskFull},
    {EDQUOT, situation::diskFull},          {EIO, situation::deviceIoError},
    {EMFILE, situation::tooManyFiles},      {ENFILE, situation::tooManyFiles},
    {EXDEV, situation::renameAcrossDisks},  {EISDIR, situation::pathFileAccessError},
    {EBUSY, situation::pathFileAccessError}, {ENAMETOOLONG, situation::badFileName},
    {EINVAL, situation::badFileName},       {ENXIO, situation::deviceUnavailable},
    {ENODEV, situation::deviceUnavailable}, {ENOMEM, situation::outOfMemory},
};

bool isDirectory(const fs::path& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

bool entryExists(const fs::path& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

[[noreturn]] void failFromErrno(int code, const fs::path& path) {
    int number = situation::deviceIoError;
    for (const auto& entry : errnoSituations) {
        if (entry.code == code) number = entry.situationNumber;
    }
    if (number == situation::fileNotFound && !path.parent_path().empty() && !isDirectory(path.parent_path())) {
        number = situation::pathNotFound;
    }
    fail(number, path.string());
}


bool globMatches(std::string_view pattern, std::string_view name) {
    std::size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || upperChar(pattern[p]) == upperChar(name[n]))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    // DOS pads a name part with blanks, which "?" matches too.
    while (p < pattern.size() && (pattern[p] == '*' || pattern[p] == '?')) ++p;
    return p == pattern.size();
}

std::pair<std::string_view, std::string_view> splitExtension(std::string_view name) {
    auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return {name, {}};
    return {name.substr(0, dot), name.substr(dot + 1)};
}

class HostInFile final : public InFile {
public:
    HostInFile(std::FILE* file, fs::path path) : file_(file), path_(std::move(path)) {}
    ~HostInFile() override { std::fclose(file_); }
    std::size_t read(char* buffer, std::size_t size) override {
        std::size_t got = std::fread(buffer, 1, size, file_);
        if (got < size && std::ferror(file_)) failFromErrno(errno ? errno : EIO, path_);
        return got;
    }
    void seek(std::int64_t offset) override {
        if (offset < 0) fail(situation::badRecordNumber, path_.string());
        if (fseeko(file_, static_cast<off_t>(offset), SEEK_SET) != 0) failFromErrno(errno, path_);
    }
    std::int64_t size() override {
        struct stat st {};
        if (fstat(fileno(file_), &st) != 0) failFromErrno(errno, path_);
        return static_cast<std::int64_t>(st.st_size);
    }

private:
    std::FILE* file_;
    fs::path path_;
};

class HostOutFile final : public OutFile {
public:
    HostOutFile(std::FILE* file, fs::path path) : file_(file), path_(std::move(path)) {}
    ~HostOutFile() override { std::fclose(file_); }
    void write(std::string_view bytes) override {
        if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) failFromErrno(errno ? errno : EIO, path_);
    }
    void flush() override {
        if (std::fflush(file_) != 0) failFromErrno(errno, path_);
    }
    void flushToDisk() override {
        flush();
        if (path_ != nullDevice && fsync(fileno(file_)) != 0 && errno != EINVAL) failFromErrno(errno, path_);
    }
    // A hint to the host; a failure to write shows at flushToDisk.
    void startFlushToDisk() override {
#ifdef SYNC_FILE_RANGE_WRITE
        if (path_ != nullDevice) ::sync_file_range(fileno(file_), 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
    }

private:
    std::FILE* file_;
    fs::path path_;
};

// A folder's time of change (seconds and nanoseconds of its last
// modification and status change).
using FolderTime = std::array<std::int64_t, 4>;

// The names of a folder in the order the host lists them, with the folder's
// time of change when they were listed or last changed.
struct FolderListing {
    FolderTime changed{};
    std::vector<std::string> names;
};

class HostFileSystem final : public FileSystem {
public:
    HostFileSystem(std::string currentDirectory, DriveMap drives, DriveMapSource source)
        : cwd_(fs::absolute(fs::path(currentDirectory)).lexically_normal()),
          drives_(normalised(drives)),
          source_(std::move(source)) {}

    std::unique_ptr<InFile> openRead(std::string_view path) override {
        fs::path host = resolve(path);
        if (isDirectory(host)) fail(situation::pathFileAccessError, host.string());
        return std::make_unique<HostInFile>(open(host, "rb"), host);
    }
    std::unique_ptr<OutFile> openWrite(std::string_view path) override {
        fs::path host = resolve(path);
        return std::make_unique<HostOutFile>(openNamed(host, "wb"), host);
    }
    // The log files take one line at a time; their host paths are kept until
    // the next change to the tree, so that each line costs one open.
    std::unique_ptr<OutFile> openAppend(std::string_view path) override {
        std::string key(path);
        auto known = appendTargets_.find(key);
        fs::path host = known != appendTargets_.end() ? known->second : resolve(path);
        auto file = std::make_unique<HostOutFile>(openNamed(host, "ab"), host);
        appendTargets_[key] = host;
        return file;
    }

    std::vector<std::string> find(std::string_view pattern) override {
        auto [folderPart, namePattern] = splitLast(pattern);
        if (namePattern.empty()) return {};
        if (equalFolded(namePattern, "NUL")) return {std::string(namePattern)};
        auto folder = folderPart.empty() ? std::optional<fs::path>(cwd_) : tryResolve(folderPart);
        if (!folder) return {};
        std::error_code ec;
        bool plainName = namePattern.find_first_of("*?") == std::string_view::npos;
        if (plainName && fs::is_regular_file(*folder / std::string(namePattern), ec)) return {std::string(namePattern)};
        if (plainName) return foundInListing(*folder, namePattern);
        std::vector<std::string> names;
        for (fs::directory_iterator it(*folder, ec), end; !ec && it != end; it.increment(ec)) {
            std::string name = it->path().filename().string();
            std::error_code typeError;
            if (it->is_regular_file(typeError) && dosNameMatches(namePattern, name)) names.push_back(name);
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    bool directoryExists(std::string_view path) override {
        auto host = tryResolve(path);
        return host && isDirectory(*host);
    }

    std::int64_t length(std::string_view path) override {
        fs::path host = resolve(path);
        std::error_code ec;
        auto size = fs::file_size(host, ec);
        if (ec) failFromErrno(ec.value(), host);
        return static_cast<std::int64_t>(size);
    }

    void rename(std::string_view from, std::string_view to) override {
        treeChanged();
        fs::path source = resolve(from);
        fs::path target = resolve(to);
        if (!entryExists(source)) failFromErrno(ENOENT, source);
        std::error_code ec;
        if (entryExists(target) && !fs::equivalent(source, target, ec)) {
            fail(situation::fileAlreadyExists, target.string());
        }
        changeNames({{source, false}, {target, true}}, [&] { moveEntry(source, target); });
    }

    void renameOver(std::string_view from, std::string_view to) override {
        treeChanged();
        fs::path target = resolve(to);
        fs::path source = resolve(from);
        keepModeOf(target, source);
        changeNames({{source, false}, {target, true}}, [&] { moveEntry(source, target); });
    }

    void remove(std::string_view path) override {
        treeChanged();
        fs::path host = resolve(path);
        if (isDirectory(host)) fail(situation::pathFileAccessError, host.string());
        changeNames({{host, false}}, [&] {
            if (::unlink(host.c_str()) != 0) failFromErrno(errno, host);
        });
    }

    void discard(std::string_view path) noexcept override {
        treeChanged();
        try {
            fs::path host = resolve(path);
            changeNames({{host, false}}, [&] {
                std::error_code ec;
                fs::remove(host, ec);
            });
        } catch (const Failure&) {
            // A path that cannot be resolved holds no file to remove.
        }
    }

    void truncate(std::string_view path, std::int64_t length) override {
        treeChanged();
        fs::path host = resolve(path);
        if (::truncate(host.c_str(), static_cast<off_t>(length)) != 0) failFromErrno(errno, host);
    }

    void syncDirectory(std::string_view path) override {
        fs::path host = resolve(path);
        int folder = ::open(host.c_str(), O_RDONLY | O_DIRECTORY);
        if (folder < 0) failFromErrno(errno, host);
        int result = ::fsync(folder);
        int code = errno;
        ::close(folder);
        if (result != 0 && code != EINVAL) failFromErrno(code, host);
    }

    std::int64_t modificationTime(std::string_view path) override {
        fs::path host = resolve(path);
        struct stat st {};
        if (::stat(host.c_str(), &st) != 0) failFromErrno(errno, host);
        return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    }

    std::unique_ptr<FileLock> tryLock(std::string_view path) override {
        fs::path host = resolve(path);
        std::unique_ptr<FileLock> lock;
        changeNames({{host, true}}, [&] { lock = lockHostFile(host.string()); });
        return lock;
    }

    bool lockHeld(std::string_view path) override {
        auto host = tryResolve(path);
        return host && hostFileLocked(host->string());
    }

    void makeDirectory(std::string_view path) override {
        treeChanged();
        fs::path host = resolve(path);
        // DOS reports an existing directory as a path/file access error.
        if (entryExists(host)) fail(situation::pathFileAccessError, host.string());
        changeNames({{host, true}}, [&] {
            if (::mkdir(host.c_str(), 0777) != 0) failFromErrno(errno, host);
        });
    }

    void removeDirectory(std::string_view path) override {
        treeChanged();
        fs::path host = resolve(path);
        if (!entryExists(host)) fail(situation::pathNotFound, host.string());
        changeNames({{host, false}}, [&] {
            if (::rmdir(host.c_str()) != 0) failFromErrno(errno, host);
        });
    }

    std::string currentDirectory() override { return cwd_.string(); }

    // Relative paths resolve anew from the new folder.
    void changeDirectory(std::string_view path) override {
        fs::path host = resolve(path);
        if (!isDirectory(host)) fail(situation::pathNotFound, host.string());
        cwd_ = host.lexically_normal();
        treeChanged();
    }

    std::string hostPath(std::string_view path) override { return resolve(path).string(); }

    std::string explainPath(std::string_view path) override {
        std::string text(path);
        auto letter = driveLetter(path);
        if (letter && !driveRoot(*letter)) return text + unmappedDrive(*letter);
        fs::path host = *tryResolve(path);
        if (host == nullDevice) return text + " is the null device";
        return text + " is " + host.string() + resolvedBy(path, letter) + missingPart(host) + quoteNote(path);
    }

private:
    static std::optional<char> driveLetter(std::string_view path) {
        if (path.size() < 2 || path[1] != ':') return std::nullopt;
        char letter = upperChar(path[0]);
        if (letter < 'A' || letter > 'Z') return std::nullopt;
        return letter;
    }

    static std::string driveName(char letter) { return std::string(1, upperChar(letter)) + ":"; }

    std::string mappedBy(char letter) const {
        auto line = source_.lines.find(upperChar(letter));
        if (line != source_.lines.end()) return "mapped by KORVEX.DRV " + line->second;
        return "mapped to " + driveRoot(letter)->string();
    }

    std::string unmappedDrive(char letter) const {
        std::string drive = " is on drive " + driveName(letter);
        if (source_.folder.empty() && !source_.present) return drive + ", which the drive map does not name";
        if (!source_.present) return drive + ", but there is no KORVEX.DRV in " + source_.folder + " to map it";
        std::string mapped;
        for (const auto& entry : drives_) mapped += (mapped.empty() ? "" : ", ") + driveName(entry.first);
        return drive + ", which no line of KORVEX.DRV maps (it maps " + (mapped.empty() ? "no drive" : mapped) + ")";
    }

    // How the start of the path was taken: a drive, the current drive's
    // root, or the current directory.
    std::string resolvedBy(std::string_view path, std::optional<char> letter) {
        if (letter) return " (drive " + driveName(*letter) + " " + mappedBy(*letter) + ")";
        if (!path.empty() && path[0] == '/') return {};
        if (path.empty() || path[0] != '\\') return " (from " + cwd_.string() + ")";
        fs::path root = currentDriveRoot();
        for (const auto& [drive, folder] : drives_) {
            if (fs::path(folder) == root) {
                return " (\\ is the root of drive " + driveName(drive) + ", " + mappedBy(drive) + ")";
            }
        }
        return " (\\ is the host's root: no mapped drive holds " + cwd_.string() + ")";
    }

    // The first part of the host path that is missing or not a folder.
    static std::string missingPart(const fs::path& host) {
        if (entryExists(host)) return isDirectory(host) ? "; it is a folder" : "; it exists";
        fs::path reached;
        for (const auto& part : host) {
            reached /= part;
            if (!entryExists(reached)) return "; there is no " + reached.string();
            if (!isDirectory(reached)) return "; " + reached.string() + " is not a folder";
        }
        return {};
    }

    static std::string quoteNote(std::string_view path) {
        if (path.find('"') == std::string_view::npos) return {};
        return "; the path holds double quotes, which a DOS path never has: write it without them";
    }

    static bool isSeparator(char c) { return c == '\\' || c == '/'; }

    // Letters in upper case, folders absolute, so that every look-up agrees.
    static DriveMap normalised(const DriveMap& drives) {
        DriveMap result;
        for (const auto& [letter, folder] : drives) {
            result[upperChar(letter)] = fs::absolute(fs::path(folder)).lexically_normal().string();
        }
        return result;
    }

    // Folder part (with its drive or root) and the last component.
    static std::pair<std::string_view, std::string_view> splitLast(std::string_view path) {
        std::size_t cut = path.find_last_of("\\/");
        if (cut == std::string_view::npos) {
            if (path.size() >= 2 && path[1] == ':') return {path.substr(0, 2), path.substr(2)};
            return {{}, path};
        }
        std::string_view folder = path.substr(0, cut);
        if (folder.empty() || (folder.size() == 2 && folder[1] == ':')) folder = path.substr(0, cut + 1);
        return {folder, path.substr(cut + 1)};
    }

    // A failed rename is reported on the source when it is missing, otherwise
    // on the target, whose folder may be missing.
    // A file that replaces another takes over its permission bits, and its
    // owner and group where this process may give them (as root, or a group
    // of its own). Where the host refuses (a DOS or network file system),
    // the file keeps what it has.
    static void keepModeOf(const fs::path& replaced, const fs::path& replacement) {
        struct stat old {};
        if (::stat(replaced.c_str(), &old) != 0 || !S_ISREG(old.st_mode)) return;
        const char* path = replacement.c_str();
        if (::chown(path, old.st_uid, old.st_gid) != 0 && ::chown(path, static_cast<uid_t>(-1), old.st_gid) != 0) {
            errno = 0;
        }
        if (::chmod(path, old.st_mode & 0777) != 0) errno = 0;
    }

    static void moveEntry(const fs::path& source, const fs::path& target) {
        if (std::rename(source.c_str(), target.c_str()) != 0) {
            int code = errno;
            failFromErrno(code, entryExists(source) ? target : source);
        }
    }

    std::FILE* open(const fs::path& host, const char* mode) {
        std::FILE* file = std::fopen(host.c_str(), mode);
        if (file == nullptr) failFromErrno(errno, host);
        return file;
    }

    // An open for writing that may make the file.
    std::FILE* openNamed(const fs::path& host, const char* mode) {
        if (!listings_.contains(folderKey(host.parent_path())) || entryExists(host)) return open(host, mode);
        std::FILE* file = nullptr;
        changeNames({{host, true}}, [&] { file = open(host, mode); });
        return file;
    }

    // The folder a drive letter stands for; none when the map does not name it.
    std::optional<fs::path> driveRoot(char letter) const {
        auto it = drives_.find(upperChar(letter));
        if (it == drives_.end()) return std::nullopt;
        return fs::path(it->second);
    }

    // Root of the current drive: the mapped folder that holds the current
    // directory, otherwise the host's root.
    fs::path currentDriveRoot() {
        fs::path best = "/";
        std::size_t bestLength = 0;
        for (const auto& [letter, folder] : drives_) {
            fs::path root(folder);
            auto relative = cwd_.lexically_relative(root);
            if (!relative.empty() && *relative.begin() != ".." && root.string().size() > bestLength) {
                best = root;
                bestLength = root.string().size();
            }
        }
        return best;
    }

    fs::path resolve(std::string_view dosPath) {
        auto host = tryResolve(dosPath);
        if (!host) fail(situation::pathNotFound, std::string(dosPath.substr(0, 2)) + " is not in the drive map");
        return *host;
    }

    // The host path of a DOS path; none when it lies on an unmapped drive.
    std::optional<fs::path> tryResolve(std::string_view dosPath) {
        fs::path base;
        std::string_view rest = dosPath;
        if (dosPath.size() >= 2 && dosPath[1] == ':' &&
            ((dosPath[0] >= 'A' && dosPath[0] <= 'Z') || (dosPath[0] >= 'a' && dosPath[0] <= 'z'))) {
            auto root = driveRoot(dosPath[0]);
            if (!root) return std::nullopt;
            base = *root;
            rest = dosPath.substr(2);
        } else if (!dosPath.empty() && dosPath[0] == '/') {
            base = "/";
        } else if (!dosPath.empty() && dosPath[0] == '\\') {
            base = currentDriveRoot();
        } else {
            base = cwd_;
        }
        std::vector<std::string_view> parts;
        std::size_t start = 0;
        for (std::size_t i = 0; i <= rest.size(); ++i) {
            if (i == rest.size() || isSeparator(rest[i])) {
                if (i > start) parts.push_back(rest.substr(start, i - start));
                start = i + 1;
            }
        }
        if (!parts.empty() && equalFolded(parts.back(), "NUL")) return fs::path(nullDevice);
        if (parts.empty()) return base;
        // The folder that holds the last part is worked out once while the
        // tree stays as this run left it, when every part of it was found.
        std::string_view folderKey = dosPath.substr(0, static_cast<std::size_t>(parts.back().data() - dosPath.data()));
        fs::path host;
        if (auto known = folders_.find(folderKey); known != folders_.end()) {
            host = known->second;
        } else {
            host = base;
            bool found = true;
            for (std::size_t k = 0; k + 1 < parts.size(); ++k) step(host, parts[k], found);
            if (found) folders_.emplace(std::string(folderKey), host);
        }
        bool found = true;
        step(host, parts.back(), found);
        return host;
    }

    // One part of a path further down from host; found turns false when the
    // part names no entry.
    void step(fs::path& host, std::string_view part, bool& found) {
        if (part == ".") return;
        if (part == "..") {
            host = host.parent_path();
            return;
        }
        host /= matchEntry(host, part, found);
    }

    // The entry of folder named part: as written when it exists, else its
    // case variant, else the name as written (a file still to be created).
    std::string matchEntry(const fs::path& folder, std::string_view part, bool& found) {
        std::string name(part);
        std::error_code ec;
        if (fs::exists(folder / name, ec)) return name;
        for (const std::string& candidate : listingOf(folder).names) {
            if (equalFolded(candidate, part)) return candidate;
        }
        found = false;
        return name;
    }

    // A search for a plain name not stored as written: the regular files
    // whose names match it.
    std::vector<std::string> foundInListing(const fs::path& folder, std::string_view name) {
        std::vector<std::string> names;
        for (const std::string& candidate : listingOf(folder).names) {
            std::error_code ec;
            if (dosNameMatches(name, candidate) && fs::is_regular_file(folder / candidate, ec)) {
                names.push_back(candidate);
            }
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    // One spelling of a folder's host path for its listing.
    static std::string folderKey(const fs::path& folder) {
        std::string key = folder.lexically_normal().native();
        while (key.size() > 1 && key.back() == '/') key.pop_back();
        return key;
    }

    // The time of a folder's last change to its entries, as the host keeps
    // it; none when the folder cannot be looked at.
    static std::optional<FolderTime> changeTimeOf(const fs::path& folder) {
        struct stat st {};
        if (::stat(folder.c_str(), &st) != 0) return std::nullopt;
        return FolderTime{st.st_mtim.tv_sec, st.st_mtim.tv_nsec, st.st_ctim.tv_sec, st.st_ctim.tv_nsec};
    }

    // The names a folder holds. A listing is kept while the folder's time of
    // change is what it was when listed or when this file service last changed
    // its entries (which it takes into the listing), so that a name another
    // program adds, removes or renames there is seen at the next look-up. A
    // folder that cannot be listed holds no names.
    const FolderListing& listingOf(const fs::path& folder) {
        auto changed = changeTimeOf(folder);
        std::string key = folderKey(folder);
        auto known = listings_.find(key);
        if (known != listings_.end() && changed && known->second.changed == *changed) return known->second;
        FolderListing listing;
        std::error_code ec;
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            listing.names.push_back(it->path().filename().string());
        }
        if (changed && !ec) {
            listing.changed = *changed;
            return listings_[key] = std::move(listing);
        }
        if (known != listings_.end()) listings_.erase(known);
        unlisted_ = std::move(listing);
        return unlisted_;
    }

    // A change this file service makes to names: each entry with whether it
    // is there afterwards. The listing of its folder takes the change when
    // nothing else changed the folder since it was listed; otherwise, or when
    // the change fails, the listing is dropped.
    template <class Change>
    void changeNames(std::initializer_list<std::pair<const fs::path&, bool>> entries, const Change& change) {
        for (const auto& [entry, present] : entries) {
            auto known = listings_.find(folderKey(entry.parent_path()));
            if (known != listings_.end() && known->second.changed != changeTimeOf(entry.parent_path())) {
                listings_.erase(known);
            }
        }
        try {
            change();
        } catch (...) {
            for (const auto& [entry, present] : entries) listings_.erase(folderKey(entry.parent_path()));
            throw;
        }
        for (const auto& [entry, present] : entries) noteName(entry, present);
    }

    void noteName(const fs::path& entry, bool present) {
        auto known = listings_.find(folderKey(entry.parent_path()));
        if (known == listings_.end()) return;
        auto changed = changeTimeOf(entry.parent_path());
        if (!changed) {
            listings_.erase(known);
            return;
        }
        known->second.changed = *changed;
        std::vector<std::string>& names = known->second.names;
        std::string name = entry.filename().string();
        auto stored = std::find(names.begin(), names.end(), name);
        if (present && stored == names.end()) names.push_back(name);
        if (!present && stored != names.end()) names.erase(stored);
    }

    // The host paths kept for the run are forgotten at every change to the tree.
    void treeChanged() {
        appendTargets_.clear();
        folders_.clear();
    }

    fs::path cwd_;
    DriveMap drives_;
    DriveMapSource source_;
    std::map<std::string, fs::path, std::less<>> appendTargets_;
    std::map<std::string, fs::path, std::less<>> folders_;  // DOS folder (with its last separator) to host folder
    std::map<std::string, FolderListing, std::less<>> listings_;  // host folder to its names
    FolderListing unlisted_;
};

}  // namespace

std::string InFile::readAt(std::int64_t offset, std::size_t size) {
    seek(offset);
    std::string bytes(size, '\0');
    bytes.resize(read(bytes.data(), size));
    return bytes;
}

void OutFile::writeLine(std::string_view text) {
    write(text);
    write(crlf);
}

bool dosNameMatches(std::string_view pattern, std::string_view name) {
    if (pattern == "*.*" || pattern == "*") return true;
    auto [patternBase, patternExtension] = splitExtension(pattern);
    auto [nameBase, nameExtension] = splitExtension(name);
    if (pattern.find('.') == std::string_view::npos) return globMatches(pattern, name);
    return globMatches(patternBase, nameBase) && globMatches(patternExtension, nameExtension);
}

std::string FileSystem::explainPath(std::string_view path) {
    try {
        return std::string(path) + " is " + hostPath(path);
    } catch (const Failure& failure) {
        return std::string(path) + " resolves to nothing (" + failure.detail + ")";
    }
}

std::unique_ptr<FileSystem> makeHostFileSystem(std::string currentDirectory, DriveMap drives, DriveMapSource source) {
    return withExplainedFailures(
        std::make_unique<HostFileSystem>(std::move(currentDirectory), std::move(drives), std::move(source)));
}

}  // namespace korvex
