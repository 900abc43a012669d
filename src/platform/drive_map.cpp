/*
 * Turns the drive file of the work folder into a map from letters to host folders. The file is
 * found by listing the folder, then read line by line through a callback that either adds a
 * mapping or reports the line as ignored. A bad line or a failed read ends up in problems rather
 * than stopping the load, so callers get whatever was mapped.
 */
#include "platform/drive_map.h"

#include <filesystem>
#include <functional>

#include "platform/bytes.h"
#include "platform/dos_path.h"
#include "platform/failure.h"
#include "platform/text_files.h"

namespace korvex {
namespace {

std::filesystem::path findDriveFile(const std::string& workFolder) {
    std::error_code ec;
    for (std::filesystem::directory_iterator it(workFolder, ec), end; !ec && it != end; it.increment(ec)) {
        // Host names may be in any case, so the folder is listed rather than one spelling opened;
        // the first match in the host's order wins.
        if (upper(it->path().filename().string()) == "KORVEX.DRV") return it->path();
    }
    return {};
}

std::string trimBlanksAndTabs(const std::string& text) {
    auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The ignored lines named one by one; the rest are counted.
constexpr std::size_t namedProblems = 20;

// Each line of the file with its number, as a sysop's editor may write them,
// one at a time (a line kept to its first 64 KiB).
void forEachDriveFileLine(const std::filesystem::path& path,
                          const std::function<void(std::size_t, const std::string&)>& take) {
    auto files = makeHostFileSystem(path.parent_path().string());
    auto file = files->openRead(path.filename().string());
    LineReader reader(*file, LineRule::editor);
    std::string line;
    for (std::size_t number = 1; reader.next(line); ++number) take(number, line);
}

}  // namespace

DriveMap loadDriveMap(const std::string& workFolder, std::vector<std::string>& problems) {
    DriveMapSource source;
    return loadDriveMap(workFolder, problems, source);
}

DriveMap loadDriveMap(const std::string& workFolder, std::vector<std::string>& problems, DriveMapSource& source) {
    DriveMap drives;
    // Reset before the search, so a source used earlier keeps no old lines even when no file is
    // found.
    source = DriveMapSource{workFolder, false, {}};
    auto path = findDriveFile(workFolder);
    if (path.empty()) return drives;
    source.present = true;
    std::size_t ignored = 0;
    auto take = [&](std::size_t number, const std::string& line) {
        std::string text = trimBlanksAndTabs(line);
        if (text.empty() || text[0] == ';') return;
        auto letter = driveLetterOf(text);
        // Skips the letter and its colon: "D: ../files" leaves "../files".
        std::string folder = text.size() > 2 ? trimBlanksAndTabs(text.substr(2)) : "";
        if (!letter || folder.empty()) {
            if (++ignored <= namedProblems) problems.push_back("KORVEX.DRV: line ignored: " + line);
            return;
        }
        std::filesystem::path host(folder);
        if (host.is_relative()) host = std::filesystem::path(workFolder) / host;
        // With work folder /bbs, "../files" becomes /bbs/../files and then /files. A later line
        // for the same letter replaces the earlier one, here and in source.
        drives[*letter] = host.lexically_normal().string();
        source.lines[*letter] = "line " + digits(static_cast<std::int64_t>(number)) + " \"" + text + "\"";
    };
    try {
        forEachDriveFileLine(path, take);
    } catch (const Failure& failure) {
        // Mappings taken before the failure stay in drives.
        problems.push_back("KORVEX.DRV: cannot be read (situation " + digits(failure.situation) + ")");
    }
    // With 23 bad lines, 20 are named and this reports 3 more.
    if (ignored > namedProblems) {
        problems.push_back("KORVEX.DRV: " + std::to_string(ignored - namedProblems) + " more lines ignored");
    }
    return drives;
}

}  // namespace korvex
