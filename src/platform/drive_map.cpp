#include "platform/drive_map.h"

#include <filesystem>

#include "platform/bytes.h"
#include "platform/failure.h"
#include "platform/text_files.h"

namespace korvex {
namespace {

std::filesystem::path findDriveFile(const std::string& workFolder) {
    std::error_code ec;
    for (std::filesystem::directory_iterator it(workFolder, ec), end; !ec && it != end; it.increment(ec)) {
        if (upper(it->path().filename().string()) == "KORVEX.DRV") return it->path();
    }
    return {};
}

std::string trimBlanksAndTabs(const std::string& text) {
    auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The lines of the file, as a sysop's editor may write them.
std::vector<std::string> driveFileLines(const std::filesystem::path& path) {
    auto files = makeHostFileSystem(path.parent_path().string());
    return readLines(*files, path.filename().string(), LineRule::editor);
}

}  // namespace

DriveMap loadDriveMap(const std::string& workFolder, std::vector<std::string>& problems) {
    DriveMapSource source;
    return loadDriveMap(workFolder, problems, source);
}

DriveMap loadDriveMap(const std::string& workFolder, std::vector<std::string>& problems, DriveMapSource& source) {
    DriveMap drives;
    source = DriveMapSource{workFolder, false, {}};
    auto path = findDriveFile(workFolder);
    if (path.empty()) return drives;
    source.present = true;
    std::vector<std::string> lines;
    try {
        lines = driveFileLines(path);
    } catch (const Failure& failure) {
        problems.push_back("KORVEX.DRV: cannot be read (situation " + digits(failure.situation) + ")");
    }
    for (std::size_t number = 1; number <= lines.size(); ++number) {
        const std::string& line = lines[number - 1];
        std::string text = trimBlanksAndTabs(line);
        if (text.empty() || text[0] == ';') continue;
        char letter = upperChar(text[0]);
        std::string folder = text.size() > 2 ? trimBlanksAndTabs(text.substr(2)) : "";
        if (letter < 'A' || letter > 'Z' || text.size() < 2 || text[1] != ':' || folder.empty()) {
            problems.push_back("KORVEX.DRV: line ignored: " + line);
            continue;
        }
        std::filesystem::path host(folder);
        if (host.is_relative()) host = std::filesystem::path(workFolder) / host;
        drives[letter] = host.lexically_normal().string();
        source.lines[letter] = "line " + digits(static_cast<std::int64_t>(number)) + " \"" + text + "\"";
    }
    return drives;
}

}  // namespace korvex
