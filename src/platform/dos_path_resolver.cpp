/*
 * Turns DOS paths into host paths. A path starts from a mapped drive, the host's root, the current
 * drive's root or the current directory, and is then followed part by part, each name matched to
 * an existing entry whatever its case. Parts that don't exist are kept as written, so a path to a
 * new file resolves too. Folders already worked out are remembered by their text, which holds only
 * while the current directory stays the same; changeDirectory therefore drops them.
 */
#include "platform/dos_path_resolver.h"

#include <vector>

#include "platform/bytes.h"
#include "platform/dos_path.h"
#include "platform/failure.h"
#include "platform/host_files.h"

namespace korvex {
namespace fs = std::filesystem;

namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }

// Letters in upper case, folders absolute, so that every look-up agrees.
DriveMap normalised(const DriveMap& drives) {
    DriveMap result;
    for (const auto& [letter, folder] : drives) {
        // A relative folder is fixed here against the process's working directory, so a later
        // change of that directory doesn't move the drive.
        result[upperChar(letter)] = fs::absolute(fs::path(folder)).lexically_normal().string();
    }
    return result;
}

// Empty parts vanish, so "A\\B\" gives "A" and "B". The parts are views into the text passed in,
// which tryResolve relies on to measure offsets.
std::vector<std::string_view> partsOf(std::string_view rest) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= rest.size(); ++i) {
        if (i == rest.size() || isSeparator(rest[i])) {
            if (i > start) parts.push_back(rest.substr(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}

}  // namespace

std::string DosPathResolver::matchEntry(const fs::path& folder, std::string_view part, bool& found) {
    std::string name(part);
    std::error_code ec;
    // An exact name wins without reading the listing. With the error code, a failed check counts
    // as not there instead of throwing.
    if (fs::exists(folder / name, ec)) return name;
    for (const std::string& candidate : listings_.namesOf(folder)) {
        if (equalFolded(candidate, part)) return candidate;
    }
    found = false;
    return name;
}

void DosPathResolver::step(fs::path& host, std::string_view part, bool& found) {
    if (part == ".") return;
    if (part == "..") {
        host = host.parent_path();
        return;
    }
    host /= matchEntry(host, part, found);
}

DosPathResolver::DosPathResolver(const std::string& currentDirectory, const DriveMap& drives)
    : cwd_(fs::absolute(fs::path(currentDirectory)).lexically_normal()), drives_(normalised(drives)) {}

fs::path DosPathResolver::resolve(std::string_view dosPath) {
    auto host = tryResolve(dosPath);
    // An unmapped drive is the one case without a result, so the first two characters are the
    // drive. The next line relies on fail not returning.
    if (!host) fail(situation::pathNotFound, std::string(dosPath.substr(0, 2)) + " is not in the drive map");
    return *host;
}

std::optional<fs::path> DosPathResolver::tryResolve(std::string_view dosPath) {
    fs::path base;
    std::string_view rest = dosPath;
    if (auto letter = driveLetterOf(dosPath)) {
        auto root = driveRoot(*letter);
        if (!root) return std::nullopt;
        base = *root;
        // "C:FILE" and "C:\FILE" both start at the drive's root; no current directory is kept per
        // drive.
        rest = dosPath.substr(2);
    } else if (!dosPath.empty() && dosPath[0] == '/') {
        base = "/";
    } else if (!dosPath.empty() && dosPath[0] == '\\') {
        base = currentDriveRoot();
    } else {
        base = cwd_;
    }
    std::vector<std::string_view> parts = partsOf(rest);
    // NUL as the last part means the null device in whatever folder it is named, even a missing
    // one.
    if (!parts.empty() && equalFolded(parts.back(), "NUL")) return fs::path(host_files::nullDevice);
    if (parts.empty()) return base;
    // The folder that holds the last part is worked out once while the tree
    // stays as this run left it, when every part of it was found.
    std::string_view folderKey = dosPath.substr(0, static_cast<std::size_t>(parts.back().data() - dosPath.data()));
    fs::path host;
    if (auto known = folders_.find(folderKey); known != folders_.end()) {
        host = known->second;
    } else {
        host = base;
        bool found = true;
        for (std::size_t k = 0; k + 1 < parts.size(); ++k) step(host, parts[k], found);
        // A folder with a missing part isn't remembered, since it may be created later under
        // another case.
        if (found) folders_.emplace(std::string(folderKey), host);
    }
    bool found = true;
    step(host, parts.back(), found);
    return host;
}

std::optional<fs::path> DosPathResolver::driveRoot(char letter) const {
    auto it = drives_.find(upperChar(letter));
    if (it == drives_.end()) return std::nullopt;
    return fs::path(it->second);
}

fs::path DosPathResolver::currentDriveRoot() const {
    fs::path best = "/";
    std::size_t bestLength = 0;
    for (const auto& [letter, folder] : drives_) {
        fs::path root(folder);
        auto relative = cwd_.lexically_relative(root);
        // The longest root holding the current directory wins: with drives at /dos and /dos/games,
        // /dos/games/x belongs to the second. The root itself counts, its relative path being ".".
        if (!relative.empty() && *relative.begin() != ".." && root.string().size() > bestLength) {
            best = root;
            bestLength = root.string().size();
        }
    }
    return best;
}

void DosPathResolver::changeDirectory(std::string_view path) {
    fs::path host = resolve(path);
    if (!host_files::isDirectory(host)) fail(situation::pathNotFound, host.string());
    cwd_ = host.lexically_normal();
    // Relative paths have keys without a drive or root, such as "SUB\", which would still lead to
    // the old directory.
    forgetFolders();
}

}  // namespace korvex
