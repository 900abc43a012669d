#include "platform/drive_map.h"

#include <filesystem>
#include <fstream>

#include "common/bytes.h"

namespace korvex {
namespace {

std::filesystem::path findDriveFile(const std::string& workFolder) {
    std::error_code ec;
    for (std::filesystem::directory_iterator it(workFolder, ec), end; !ec && it != end; it.increment(ec)) {
        if (upper(it->path().filename().string()) == "KORVEX.DRV") return it->path();
    }
    return {};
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
        std::string text = trim(line);
        if (text.empty() || text[0] == ';') continue;
        char letter = upperChar(text[0]);
        std::string folder = text.size() > 2 ? trim(text.substr(2)) : "";
        while (!folder.empty() && folder.back() == '\t') folder.pop_back();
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
