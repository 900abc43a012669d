/*
 * Keeps folder listings keyed by normalized path and checks each against the folder's change time
 * before using it. Changes made by this process are bracketed: stale listings are dropped first,
 * then the new names and time are noted, which spares a fresh listing.
 */
#include "platform/folder_listings.h"

#include <algorithm>
#include <optional>
#include <sys/stat.h>

namespace korvex {
namespace fs = std::filesystem;

namespace {

// None when the folder cannot be looked at.
std::optional<std::array<std::int64_t, 4>> changeTimeOf(const fs::path& folder) {
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) return std::nullopt;
    return std::array<std::int64_t, 4>{st.st_mtim.tv_sec, st.st_mtim.tv_nsec, st.st_ctim.tv_sec, st.st_ctim.tv_nsec};
}

}  // namespace

// Makes "/a/b/" and "/a/./b" share the key "/a/b"; the root stays "/".
std::string FolderListings::keyOf(const fs::path& folder) {
    std::string key = folder.lexically_normal().native();
    while (key.size() > 1 && key.back() == '/') key.pop_back();
    return key;
}

bool FolderListings::keeps(const fs::path& folder) const { return listings_.contains(keyOf(folder)); }

const std::vector<std::string>& FolderListings::namesOf(const fs::path& folder) {
    // Taken before listing, so a change made while the names are read leaves an older time behind
    // and the next look-up lists again.
    auto changed = changeTimeOf(folder);
    std::string key = keyOf(folder);
    auto known = listings_.find(key);
    if (known != listings_.end() && changed && known->second.changed == *changed) return known->second.names;
    Listing listing;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        listing.names.push_back(it->path().filename().string());
    }
    if (changed && !ec) {
        listing.changed = *changed;
        return (listings_[key] = std::move(listing)).names;
    }
    if (known != listings_.end()) listings_.erase(known);
    // An incomplete listing is not kept; the returned reference holds only until the next such
    // result overwrites it.
    unlisted_ = std::move(listing);
    return unlisted_.names;
}

void FolderListings::dropIfChanged(const fs::path& folder) {
    auto known = listings_.find(keyOf(folder));
    // A folder that cannot be looked at gives no time, which compares unequal, so its listing goes
    // too.
    if (known != listings_.end() && known->second.changed != changeTimeOf(folder)) listings_.erase(known);
}

void FolderListings::note(const fs::path& entry, bool present) {
    auto known = listings_.find(keyOf(entry.parent_path()));
    if (known == listings_.end()) return;
    auto changed = changeTimeOf(entry.parent_path());
    if (!changed) {
        listings_.erase(known);
        return;
    }
    // Without the new time, this process's own change would make the listing look stale.
    known->second.changed = *changed;
    std::vector<std::string>& names = known->second.names;
    std::string name = entry.filename().string();
    auto stored = std::find(names.begin(), names.end(), name);
    if (present && stored == names.end()) names.push_back(name);
    if (!present && stored != names.end()) names.erase(stored);
}

}  // namespace korvex
