/*
 * Builds the sentence that says where a path leads on the host. explain stops early for a drive
 * without a root and for the null device; otherwise it joins the host path with how its start was
 * taken, how far it exists and a note on quotes. The resolver decides the path, while the drive
 * map source supplies only the wording about KORVEX.DRV.
 */
#include "platform/path_explanation.h"

#include "platform/bytes.h"
#include "platform/dos_path.h"
#include "platform/host_files.h"

namespace korvex {
namespace fs = std::filesystem;

namespace {

using host_files::entryExists;
using host_files::isDirectory;

std::string driveName(char letter) { return std::string(1, upperChar(letter)) + ":"; }

class PathExplanation {
public:
    PathExplanation(DosPathResolver& resolver, const DriveMapSource& source) : resolver_(resolver), source_(source) {}

    std::string explain(std::string_view path) {
        std::string text(path);
        auto letter = driveLetterOf(path);
        if (letter && !resolver_.driveRoot(*letter)) return text + unmappedDrive(*letter);
        // An unmapped drive must have returned before this, since the result of tryResolve is used
        // without a test.
        fs::path host = *resolver_.tryResolve(path);
        if (host == host_files::nullDevice) return text + " is the null device";
        return text + " is " + host.string() + resolvedBy(path, letter) + missingPart(host) + quoteNote(path);
    }

private:
    std::string mappedBy(char letter) const {
        auto line = source_.lines.find(upperChar(letter));
        if (line != source_.lines.end()) return "mapped by KORVEX.DRV " + line->second;
        // The root is used without a test, so the letter must be a mapped one: explain has checked
        // it, or it comes from drives().
        return "mapped to " + resolver_.driveRoot(letter)->string();
    }

    std::string unmappedDrive(char letter) const {
        std::string drive = " is on drive " + driveName(letter);
        if (source_.folder.empty() && !source_.present) return drive + ", which the drive map does not name";
        if (!source_.present) return drive + ", but there is no KORVEX.DRV in " + source_.folder + " to map it";
        std::string mapped;
        // Drives C and D give "C:, D:".
        for (const auto& entry : resolver_.drives()) mapped += (mapped.empty() ? "" : ", ") + driveName(entry.first);
        return drive + ", which no line of KORVEX.DRV maps (it maps " + (mapped.empty() ? "no drive" : mapped) + ")";
    }

    // How the start of the path was taken: a drive, the current drive's
    // root, or the current directory.
    std::string resolvedBy(std::string_view path, std::optional<char> letter) const {
        std::string cwd = resolver_.currentDirectory().string();
        if (letter) return " (drive " + driveName(*letter) + " " + mappedBy(*letter) + ")";
        if (!path.empty() && path[0] == '/') return {};
        if (path.empty() || path[0] != '\\') return " (from " + cwd + ")";
        fs::path root = resolver_.currentDriveRoot();
        for (const auto& [drive, folder] : resolver_.drives()) {
            // The first drive with this root is named when several share it.
            if (fs::path(folder) == root) {
                return " (\\ is the root of drive " + driveName(drive) + ", " + mappedBy(drive) + ")";
            }
        }
        return " (\\ is the host's root: no mapped drive holds " + cwd + ")";
    }

    // The first part of the host path that is missing or not a folder.
    static std::string missingPart(const fs::path& host) {
        if (entryExists(host)) return isDirectory(host) ? "; it is a folder" : "; it exists";
        fs::path reached;
        for (const auto& part : host) {
            reached /= part;
            // Existence is tested before the folder test, so that a missing part is not called a
            // non-folder. For /srv/data/x with /srv a folder and nothing named data in it, the
            // answer is "; there is no /srv/data".
            if (!entryExists(reached)) return "; there is no " + reached.string();
            if (!isDirectory(reached)) return "; " + reached.string() + " is not a folder";
        }
        return {};
    }

    static std::string quoteNote(std::string_view path) {
        if (path.find('"') == std::string_view::npos) return {};
        return "; the path holds double quotes, which a DOS path never has: write it without them";
    }

    // Both are the caller's objects and must outlive this one; explainHostPath uses it within a
    // single expression.
    DosPathResolver& resolver_;
    const DriveMapSource& source_;
};

}  // namespace

std::string explainHostPath(std::string_view path, DosPathResolver& resolver, const DriveMapSource& source) {
    return PathExplanation(resolver, source).explain(path);
}

}  // namespace korvex
