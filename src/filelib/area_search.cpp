#include "filelib/area_search.h"

#include <algorithm>
#include <limits>
#include <numeric>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "filelib/listing_file.h"

namespace korvex {

namespace {

constexpr int recorderProcess = 13;
constexpr std::size_t indexBlockSize = 150;
// Longest name the sorted positions answer for; longer ones are searched
// block by block.
constexpr std::size_t keyLength = 16;

// An index file with every byte position sorted by the text that starts
// there and runs to the end of its block (at most keyLength bytes), so that
// a name is found inside a block by one binary search.
struct IndexFile {
    bool present = false;
    std::string bytes;
    std::vector<std::uint32_t> order;

    std::string_view keyAt(std::uint32_t position) const {
        std::size_t blockEnd = std::min(bytes.size(), (position / indexBlockSize + 1) * indexBlockSize);
        return std::string_view(bytes).substr(position, std::min(keyLength, blockEnd - position));
    }

    void sortPositions() {
        if (bytes.size() > std::numeric_limits<std::uint32_t>::max()) return;
        order.resize(bytes.size());
        std::iota(order.begin(), order.end(), 0u);
        std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) { return keyAt(a) < keyAt(b); });
    }

    bool holdsByBlocks(std::string_view name) const {
        std::string_view all(bytes);
        for (std::size_t start = 0; start < all.size(); start += indexBlockSize) {
            if (all.substr(start, indexBlockSize).find(name) != std::string_view::npos) return true;
        }
        return false;
    }

    bool holds(std::string_view name) const {
        if (name.size() > keyLength || order.size() != bytes.size()) return holdsByBlocks(name);
        auto at = std::lower_bound(order.begin(), order.end(), name,
                                   [&](std::uint32_t position, std::string_view n) { return keyAt(position) < n; });
        return at != order.end() && keyAt(*at).starts_with(name);
    }
};

struct ListingNames {
    bool present = false;
    std::unordered_set<std::string> names;
};

std::string wholeFile(RunContext& context, const std::string& path) {
    auto file = context.files.openRead(path);
    context.trap.currentFile2 = path;
    std::string bytes(static_cast<std::size_t>(file->size()), '\0');
    bytes.resize(file->read(bytes.data(), bytes.size()));
    return bytes;
}

IndexFile loadIndexFile(RunContext& context, const std::string& path) {
    IndexFile index;
    if (!context.files.exists(path)) return index;
    index.present = true;
    index.bytes = wholeFile(context, path);
    index.sortPositions();
    return index;
}

ListingNames loadListingNames(RunContext& context, const std::string& path) {
    ListingNames listing;
    if (!context.files.exists(path)) return listing;
    listing.present = true;
    for (auto& name : entryNames(wholeFile(context, path))) listing.names.insert(std::move(name));
    return listing;
}

// A file that cannot be read is reported by the error trap and searched
// again by the next download.
template <class Entry, class Load>
const Entry* cached(RunContext& context, std::unordered_map<std::string, Entry>& files, const std::string& path,
                    Load load) {
    if (auto it = files.find(path); it != files.end()) {
        context.trap.currentFile2 = path;
        return &it->second;
    }
    Entry loaded;
    if (!context.trap.step(recorderProcess, [&] { loaded = load(context, path); })) return nullptr;
    return &files.emplace(path, std::move(loaded)).first->second;
}

template <class Entry>
AreaFileSearch outcome(const Entry* entry, bool holds) {
    if (entry == nullptr) return AreaFileSearch::lacks;
    if (!entry->present) return AreaFileSearch::missing;
    return holds ? AreaFileSearch::holds : AreaFileSearch::lacks;
}

}  // namespace

struct AreaSearchCache {
    std::unordered_map<std::string, IndexFile> indexFiles;
    std::unordered_map<std::string, ListingNames> listings;
};

namespace {
AreaSearchCache& searchCache(RunContext& context) {
    if (!context.fileAreas.searchCache) context.fileAreas.searchCache = std::make_shared<AreaSearchCache>();
    return *context.fileAreas.searchCache;
}
}  // namespace

AreaFileSearch searchIndexFile(RunContext& context, const std::string& path, const std::string& name) {
    const IndexFile* index = cached(context, searchCache(context).indexFiles, path, loadIndexFile);
    return outcome(index, index != nullptr && index->holds(name));
}

AreaFileSearch searchListing(RunContext& context, const std::string& path, const std::string& name) {
    const ListingNames* listing = cached(context, searchCache(context).listings, path, loadListingNames);
    return outcome(listing, listing != nullptr && listing->names.contains(name));
}

void forgetListing(RunContext& context, const std::string& path) { searchCache(context).listings.erase(path); }

}  // namespace korvex
