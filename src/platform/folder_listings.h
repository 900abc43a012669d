#pragma once
// The names of host folders, listed once and kept: a folder's listing holds
// while the folder's time of change is what it was when listed or when this
// process last changed its entries through change(), which takes the change
// into the listing. A name another program adds, removes or renames there
// changes that time, so it is seen at the next look-up; only a change by
// another program in the same tick of the host's clock as this process's
// own listing or change of that folder is missed until the folder changes
// again.
#include <array>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace korvex {

class FolderListings {
public:
    // The names the folder holds, in the order the host lists them; none
    // when it cannot be listed.
    const std::vector<std::string>& namesOf(const std::filesystem::path& folder);
    // True when the folder's names are kept.
    bool keeps(const std::filesystem::path& folder) const;

    // A change this process makes to names: each entry with whether it is
    // there afterwards. A kept listing takes the change when nothing else
    // changed its folder since; otherwise, or when the change fails, it goes.
    template <class Change>
    void change(std::initializer_list<std::pair<const std::filesystem::path&, bool>> entries, const Change& make) {
        for (const auto& entry : entries) dropIfChanged(entry.first.parent_path());
        try {
            make();
        } catch (...) {
            for (const auto& entry : entries) listings_.erase(keyOf(entry.first.parent_path()));
            throw;
        }
        for (const auto& [entry, present] : entries) note(entry, present);
    }

private:
    // A folder's time of change: seconds and nanoseconds of its last
    // modification and status change.
    using ChangeTime = std::array<std::int64_t, 4>;
    struct Listing {
        ChangeTime changed{};
        std::vector<std::string> names;
    };

    static std::string keyOf(const std::filesystem::path& folder);
    void dropIfChanged(const std::filesystem::path& folder);
    void note(const std::filesystem::path& entry, bool present);

    std::map<std::string, Listing, std::less<>> listings_;  // host folder to its names
    Listing unlisted_;
};

}  // namespace korvex
