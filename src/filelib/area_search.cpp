#include "filelib/area_search.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/process_numbers.h"
#include "filelib/listing_file.h"

namespace korvex {

namespace {

constexpr std::size_t indexBlockSize = 150;
// Sequences of three and of six bytes go into the filter: the short ones
// answer for short names, the long ones tell apart names that share their
// digits and letters.
constexpr std::size_t gramLengths[] = {3, 6};
constexpr int filterBitCount = 17;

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

// Whether one of the blocks holds the name whole: some place where the
// name stands in the bytes does not run over the end of its block.
bool someBlockHolds(std::string_view bytes, std::string_view name) {
    if (name.empty() || name.size() > indexBlockSize) return name.empty() && !bytes.empty();
    std::boyer_moore_horspool_searcher searcher(name.begin(), name.end());
    for (auto at = bytes.begin();;) {
        auto found = std::search(at, bytes.end(), searcher);
        if (found == bytes.end()) return false;
        auto place = static_cast<std::size_t>(found - bytes.begin());
        if (place / indexBlockSize == (place + name.size() - 1) / indexBlockSize) return true;
        at = found + 1;
    }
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
                for (std::size_t at = 0; at + length <= block.size(); ++at) {
                    grams[gramBit(block.substr(at, length))] = true;
                }
            }
        }
    }

    bool mayHold(const std::vector<std::size_t>& nameGrams) const {
        return std::all_of(nameGrams.begin(), nameGrams.end(), [&](std::size_t bit) { return grams[bit]; });
    }
};

constexpr int listingFilterBitCount = 15;

// The entries of a listing by a short hash of their name, each with its
// record; ordered by hash and then by record. Names that share a hash are
// told apart by the confirming read. A filter of the hashes answers most
// names a listing does not hold. The file stays open for the reads that
// confirm a name.
struct ListingNames {
    bool present = false;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> entries;
    std::vector<bool> hashes;
    std::unique_ptr<InFile> file;

    static std::size_t hashBit(std::uint32_t hash) { return hash >> (32 - listingFilterBitCount); }
    void noteHashes() {
        hashes.assign(std::size_t{1} << listingFilterBitCount, false);
        for (const auto& entry : entries) hashes[hashBit(entry.first)] = true;
    }
    bool mayHold(std::uint32_t hash) const { return hashes[hashBit(hash)]; }
};

// The name being looked for, as the filters take it; one name is looked
// for in one area after another.
struct SoughtName {
    bool known = false;
    std::string name;
    std::uint32_t hash = 0;
    std::vector<std::size_t> grams;  // filter bits of its byte sequences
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
    listing.noteHashes();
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
    if (!context.trap.step(process::downloadRecorder, [&] { loaded = load(context, path); })) return nullptr;
    return &files.emplace(path, std::move(loaded)).first->second;
}

// Runs a confirming read; one that fails leaves the file unreadable.
AreaFileSearch confirmed(RunContext& context, const std::function<bool()>& confirm) {
    bool holds = false;
    if (!context.trap.step(process::downloadRecorder, [&] { holds = confirm(); })) return AreaFileSearch::unreadable;
    return holds ? AreaFileSearch::holds : AreaFileSearch::lacks;
}

}  // namespace

struct AreaSearchCache {
    std::unordered_map<std::string, IndexFile> indexFiles;
    std::unordered_map<std::string, ListingNames> listings;
    SoughtName sought;
};

namespace {
AreaSearchCache& searchCache(RunContext& context) {
    if (!context.fileAreas.searchCache) context.fileAreas.searchCache = std::make_shared<AreaSearchCache>();
    return *context.fileAreas.searchCache;
}

const SoughtName& sought(AreaSearchCache& cache, const std::string& name) {
    SoughtName& sought = cache.sought;
    if (sought.known && sought.name == name) return sought;
    sought.known = true;
    sought.name = name;
    sought.hash = nameHash(name);
    sought.grams.clear();
    for (std::size_t length : gramLengths) {
        for (std::size_t at = 0; at + length <= name.size(); ++at) {
            sought.grams.push_back(gramBit(name.substr(at, length)));
        }
    }
    return sought;
}
}  // namespace

AreaFileSearch searchIndexFile(RunContext& context, const std::string& path, const std::string& name) {
    const IndexFile* index = cached(context, searchCache(context).indexFiles, path, loadIndexFile);
    if (index == nullptr) return AreaFileSearch::unreadable;
    if (!index->present) return AreaFileSearch::missing;
    if (!index->mayHold(sought(searchCache(context), name).grams)) return AreaFileSearch::lacks;
    return confirmed(context, [&] { return someBlockHolds(wholeFile(*index->file), name); });
}

ListingEntry findListingEntry(RunContext& context, const std::string& path, const std::string& name) {
    AreaSearchCache& cache = searchCache(context);
    const ListingNames* listing = cached(context, cache.listings, path, loadListingNames);
    if (listing == nullptr) return {AreaFileSearch::unreadable};
    if (!listing->present) return {AreaFileSearch::missing};
    std::uint32_t hash = sought(cache, name).hash;
    if (!listing->mayHold(hash)) return {AreaFileSearch::lacks};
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
