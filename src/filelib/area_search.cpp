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
// Sequences of three and of six bytes go into the filter: the short ones
// answer for short names, the long ones tell apart names that share their
// digits and letters.
constexpr std::size_t gramLengths[] = {3, 6};
constexpr int filterBitCount = 18;

std::size_t gramBit(std::string_view gram) {
    std::uint32_t value = 2166136261u;
    for (char c : gram) value = (value ^ static_cast<unsigned char>(c)) * 16777619u;
    return (value * 0x9E3779B1u) >> (32 - filterBitCount);
}

std::string wholeFile(InFile& file) {
    file.seek(0);
    std::string bytes(static_cast<std::size_t>(file.size()), '\0');
    bytes.resize(file.read(bytes.data(), bytes.size()));
    return bytes;
}

bool someBlockHolds(std::string_view bytes, std::string_view name) {
    for (std::size_t start = 0; start < bytes.size(); start += indexBlockSize) {
        if (bytes.substr(start, indexBlockSize).find(name) != std::string_view::npos) return true;
    }
    return false;
}

// The byte sequences inside the blocks of an index file, as bits of a
// filter: a name with a sequence the filter lacks is in no block. The file
// stays open for the reads that confirm a name the filter lets through.
struct IndexFile {
    bool present = false;
    std::vector<bool> grams;
    std::unique_ptr<InFile> file;

    void note(std::string_view bytes) {
        grams.assign(std::size_t{1} << filterBitCount, false);
        for (std::size_t start = 0; start < bytes.size(); start += indexBlockSize) {
            std::string_view block = bytes.substr(start, indexBlockSize);
            for (std::size_t length : gramLengths) {
                for (std::size_t at = 0; at + length <= block.size(); ++at) grams[gramBit(block.substr(at, length))] = true;
            }
        }
    }

    bool mayHold(std::string_view name) const {
        for (std::size_t length : gramLengths) {
            for (std::size_t at = 0; at + length <= name.size(); ++at) {
                if (!grams[gramBit(name.substr(at, length))]) return false;
            }
        }
        return true;
    }
};

// The entries of a listing by a short hash of their name, each with its
// record; ordered by hash and then by record. Names that share a hash are
// told apart by the confirming read. The file stays open for the reads that
// confirm a name.
struct ListingNames {
    bool present = false;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> entries;
    std::unique_ptr<InFile> file;
};

std::uint32_t nameHash(std::string_view name) {
    return static_cast<std::uint32_t>(std::hash<std::string_view>{}(name));
}

IndexFile loadIndexFile(RunContext& context, const std::string& path) {
    IndexFile index;
    if (!context.files.exists(path)) return index;
    index.present = true;
    index.file = context.files.openRead(path);
    context.trap.currentFile2 = path;
    index.note(wholeFile(*index.file));
    return index;
}

ListingNames loadListingNames(RunContext& context, const std::string& path) {
    ListingNames listing;
    if (!context.files.exists(path)) return listing;
    listing.present = true;
    listing.file = context.files.openRead(path);
    context.trap.currentFile2 = path;
    listing.entries.reserve(static_cast<std::size_t>(listing.file->size()) / listingRecordSize);
    forEachNameLine(*listing.file, [&](std::uint32_t record, std::string_view name) {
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
    std::string hashedName;  // the name last looked for, searched in one area after another
    std::uint32_t hash = 0;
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
    return confirmed(context, [&] { return someBlockHolds(wholeFile(*index->file), name); });
}

ListingEntry findListingEntry(RunContext& context, const std::string& path, const std::string& name) {
    AreaSearchCache& cache = searchCache(context);
    const ListingNames* listing = cached(context, cache.listings, path, loadListingNames);
    if (listing == nullptr) return {AreaFileSearch::unreadable};
    if (!listing->present) return {AreaFileSearch::missing};
    if (cache.hashedName != name) {
        cache.hashedName = name;
        cache.hash = nameHash(name);
    }
    std::uint32_t hash = cache.hash;
    auto it = std::lower_bound(listing->entries.begin(), listing->entries.end(), std::pair{hash, std::uint32_t{0}});
    for (; it != listing->entries.end() && it->first == hash; ++it) {
        std::uint32_t record = it->second;
        AreaFileSearch search = confirmed(context, [&] {
            return isNameLineOf(listing->file->readAt(std::int64_t{record} * listingRecordSize, listingRecordSize),
                                name);
        });
        if (search != AreaFileSearch::lacks) return {search, record};
    }
    return {AreaFileSearch::lacks};
}

void forgetListing(RunContext& context, const std::string& path) { searchCache(context).listings.erase(path); }

}  // namespace korvex
