#pragma once
// DOS paths to host paths: drive letters through the drive map, "\" from
// the current drive's root, other paths from the current directory; each
// part matched to an entry with its letters folded. The folder that holds a
// path's last part is kept until the tree changes.
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file_system.h"
#include "platform/folder_listings.h"

namespace korvex {

class DosPathResolver {
public:
    DosPathResolver(const std::string& currentDirectory, const DriveMap& drives);

    // The host path of a DOS path; a path on an unmapped drive fails.
    std::filesystem::path resolve(std::string_view dosPath);
    // The same; none when the path lies on an unmapped drive.
    std::optional<std::filesystem::path> tryResolve(std::string_view dosPath);

    // The folder a drive letter stands for; none when the map does not name it.
    std::optional<std::filesystem::path> driveRoot(char letter) const;
    // Root of the current drive: the mapped folder that holds the current
    // directory, otherwise the host's root.
    std::filesystem::path currentDriveRoot() const;

    const std::filesystem::path& currentDirectory() const { return cwd_; }
    // Relative paths resolve anew from the new folder.
    void changeDirectory(std::string_view path);

    // Letters in upper case, folders absolute.
    const DriveMap& drives() const { return drives_; }

    // The kept folders are forgotten at every change to the tree.
    void forgetFolders() { folders_.clear(); }

    // The folders' names the case variants are looked up in; the file
    // system's own changes to names go through it.
    FolderListings& listings() { return listings_; }

private:
    // The entry of folder named part: as written when it exists, else its
    // case variant, else the name as written (a file still to be created).
    std::string matchEntry(const std::filesystem::path& folder, std::string_view part, bool& found);
    // One part of a path further down from host; found turns false when the
    // part names no entry.
    void step(std::filesystem::path& host, std::string_view part, bool& found);

    std::filesystem::path cwd_;
    DriveMap drives_;
    FolderListings listings_;
    std::map<std::string, std::filesystem::path, std::less<>> folders_;  // DOS folder (with its last separator) to host folder
};

}  // namespace korvex
