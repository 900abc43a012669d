#include "platform/drive_map.h"

#include <filesystem>
#include <fstream>

#include "platform/bytes.h"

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

}  // namespace

DriveMap loadDriveMap(const std::string& workFolder, std::vector<std::string>& problems) {
    DriveMap drives;
    auto path = findDriveFile(workFolder);
    if (path.empty()) return drives;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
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
    }
    return drives;
}

}  // namespace korvex
