#include "filelib/area_search.h"

#include <algorithm>
#include <functional>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "filelib/listing_file.h"

namespace korvex {

namespace {

constexpr int recorderProcess = 13;
constexpr std::size_t indexBlockSize = 150;
constexpr std::size_t gramLength = 3;
constexpr std::size_t filterBits = std::size_t{1} << 17;

std::size_t gramBit(std::string_view gram) {
    std::uint32_t value = 0;
    for (char c : gram) value = value * 0x01000193u ^ static_cast<unsigned char>(c);
    return (value * 0x9E3779B1u) >> (32 - 17);
}

std::string wholeFile(RunContext& context, const std::string& path) {
    auto file = context.files.openRead(path);
    context.trap.currentFile2 = path;
    std::string bytes(static_cast<std::size_t>(file->size()), '\0');
    bytes.resize(file->read(bytes.data(), bytes.size()));
    return bytes;
}

bool someBlockHolds(std::string_view bytes, std::string_view name) {
    for (std::size_t start = 0; start < bytes.size(); start += indexBlockSize) {
        if (bytes.substr(start, indexBlockSize).find(name) != std::string_view::npos) return true;
    }
    return false;
}

// The three-byte sequences inside the blocks of an index file, as bits of a
// filter: a name with a sequence the filter lacks is in no block.
struct IndexFile {
    bool present = false;
    std::vector<bool> grams;

    void note(std::string_view bytes) {
        grams.assign(filterBits, false);
        for (std::size_t start = 0; start < bytes.size(); start += indexBlockSize) {
            std::string_view block = bytes.substr(start, indexBlockSize);
            for (std::size_t at = 0; at + gramLength <= block.size(); ++at) grams[gramBit(block.substr(at, gramLength))] = true;
        }
    }

    bool mayHold(std::string_view name) const {
        for (std::size_t at = 0; at + gramLength <= name.size(); ++at) {
            if (!grams[gramBit(name.substr(at, gramLength))]) return false;
        }
        return true;
    }
};

// The entries of a listing by the hash of their name, each with its record;
// ordered by hash and then by record.
struct ListingNames {
    bool present = false;
    std::vector<std::pair<std::size_t, std::uint32_t>> entries;
};

std::size_t nameHash(std::string_view name) { return std::hash<std::string_view>{}(name); }

IndexFile loadIndexFile(RunContext& context, const std::string& path) {
    IndexFile index;
    if (!context.files.exists(path)) return index;
    index.present = true;
    index.note(wholeFile(context, path));
    return index;
}

ListingNames loadListingNames(RunContext& context, const std::string& path) {
    ListingNames listing;
    if (!context.files.exists(path)) return listing;
    listing.present = true;
    auto file = context.files.openRead(path);
    context.trap.currentFile2 = path;
    forEachNameLine(*file, [&](std::uint32_t record, std::string_view name) {
        listing.entries.emplace_back(nameHash(name), record);
    });
    std::sort(listing.entries.begin(), listing.entries.end());
    listing.entries.shrink_to_fit();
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

// Runs a confirming read; one that fails leaves the file unreadable.
AreaFileSearch confirmed(RunContext& context, const std::function<bool()>& confirm) {
    bool holds = false;
    if (!context.trap.step(recorderProcess, [&] { holds = confirm(); })) return AreaFileSearch::unreadable;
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
    if (index == nullptr) return AreaFileSearch::unreadable;
    if (!index->present) return AreaFileSearch::missing;
    if (!index->mayHold(name)) return AreaFileSearch::lacks;
    return confirmed(context, [&] { return someBlockHolds(wholeFile(context, path), name); });
}

ListingEntry findListingEntry(RunContext& context, const std::string& path, const std::string& name) {
    const ListingNames* listing = cached(context, searchCache(context).listings, path, loadListingNames);
    if (listing == nullptr) return {AreaFileSearch::unreadable};
    if (!listing->present) return {AreaFileSearch::missing};
    std::size_t hash = nameHash(name);
    auto it = std::lower_bound(listing->entries.begin(), listing->entries.end(), std::pair{hash, std::uint32_t{0}});
    for (; it != listing->entries.end() && it->first == hash; ++it) {
        std::uint32_t record = it->second;
        AreaFileSearch search = confirmed(context, [&] {
            auto file = context.files.openRead(path);
            return isNameLineOf(file->readAt(std::int64_t{record} * listingRecordSize, listingRecordSize), name);
        });
        if (search != AreaFileSearch::lacks) return {search, record};
    }
    return {AreaFileSearch::lacks};
}

void forgetListing(RunContext& context, const std::string& path) { searchCache(context).listings.erase(path); }

}  // namespace korvex
