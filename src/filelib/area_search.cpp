#include "filelib/area_search.h"

#include <algorithm>
#include <array>
#include <functional>
#include <iterator>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/labelled_file.h"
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
// Each block of an index file has a small filter of its own, of the
// three-byte sequences in it, so that a name the file's filter lets through
// is looked for only in the blocks that may hold it.
constexpr int blockFilterBitCount = 8;
using BlockFilter = std::array<std::uint64_t, (std::size_t{1} << blockFilterBitCount) / 64>;

std::uint32_t gramHash(std::string_view gram) {
    std::uint32_t value = 2166136261u;
    for (char c : gram) value = (value ^ static_cast<unsigned char>(c)) * 16777619u;
    return value * 0x9E3779B1u;
}

std::size_t gramBit(std::string_view gram) { return gramHash(gram) >> (32 - filterBitCount); }

void noteBlockGram(BlockFilter& filter, std::string_view gram) {
    std::size_t bit = gramHash(gram) >> (32 - blockFilterBitCount);
    filter[bit / 64] |= std::uint64_t{1} << (bit % 64);
}

bool covers(const BlockFilter& filter, const BlockFilter& wanted) {
    for (std::size_t word = 0; word < filter.size(); ++word) {
        if ((filter[word] & wanted[word]) != wanted[word]) return false;
    }
    return true;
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

// The filters of many files in one table: for each filter bit, one bit per
// file (in the order the files were taken in), in groups of 64 files. A name
// tests the same rows in every file, so the search of one name through all
// areas reads each of its rows from memory once rather than once per file.
class FilterTable {
public:
    explicit FilterTable(int bitCount) : rows_(std::size_t{1} << bitCount) {}
    std::size_t add() {
        if (files_ % 64 == 0) groups_.emplace_back(rows_, 0);
        return files_++;
    }
    void set(std::size_t file, std::size_t bit) { groups_[file / 64][bit] |= std::uint64_t{1} << (file % 64); }
    bool has(std::size_t file, std::size_t bit) const { return (groups_[file / 64][bit] >> (file % 64)) & 1; }
    std::size_t files() const { return files_; }
    // The files that have every one of the bits, one bit per file.
    std::vector<std::uint64_t> filesWithAll(const std::vector<std::size_t>& bits) const {
        std::vector<std::uint64_t> files(groups_.size(), ~std::uint64_t{0});
        for (std::size_t group = 0; group < groups_.size(); ++group) {
            for (std::size_t bit : bits) files[group] &= groups_[group][bit];
        }
        return files;
    }

private:
    std::size_t rows_;
    std::size_t files_ = 0;
    std::vector<std::vector<std::uint64_t>> groups_;  // per 64 files, one word per filter bit
};

// The byte sequences inside the blocks of an index file, as bits of its
// filter: a name with a sequence the filter lacks is in no block. The file
// stays open for the reads that confirm a name the filter lets through.
struct IndexFile {
    bool present = false;
    std::size_t filter = 0;  // its place in the table of index filters
    std::vector<BlockFilter> blocks;
    std::unique_ptr<InFile> file;

    void note(std::string_view bytes, FilterTable& filters) {
        filter = filters.add();
        for (std::size_t start = 0; start < bytes.size(); start += indexBlockSize) {
            std::string_view block = bytes.substr(start, indexBlockSize);
            for (std::size_t length : gramLengths) {
                for (std::size_t at = 0; at + length <= block.size(); ++at) {
                    filters.set(filter, gramBit(block.substr(at, length)));
                }
            }
            BlockFilter& own = blocks.emplace_back();
            for (std::size_t at = 0; at + gramLengths[0] <= block.size(); ++at) {
                noteBlockGram(own, block.substr(at, gramLengths[0]));
            }
        }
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
    std::size_t filter = 0;  // its place in the table of listing filters
    std::unique_ptr<InFile> file;

    static std::size_t hashBit(std::uint32_t hash) { return hash >> (32 - listingFilterBitCount); }
    void noteHashes(FilterTable& filters) {
        filter = filters.add();
        for (const auto& entry : entries) filters.set(filter, hashBit(entry.first));
    }
    bool mayHold(const FilterTable& filters, std::uint32_t hash) const { return filters.has(filter, hashBit(hash)); }
};

// The name being looked for, as the filters take it; one name is looked
// for in one area after another.
struct SoughtName {
    bool known = false;
    std::string name;
    std::uint32_t hash = 0;
    std::vector<std::size_t> grams;  // filter bits of its byte sequences
    BlockFilter blockGrams{};        // its three-byte sequences, as a block's filter takes them
    // The index files whose filters have all of them, one bit per file, worked
    // out for the first indexFilesCounted files taken in.
    std::vector<std::uint64_t> indexFiles;
    std::size_t indexFilesCounted = 0;

    bool inIndexFile(const FilterTable& filters, std::size_t filter) {
        if (indexFiles.empty() || indexFilesCounted != filters.files()) {
            indexFiles = filters.filesWithAll(grams);
            indexFilesCounted = filters.files();
        }
        return (indexFiles[filter / 64] >> (filter % 64)) & 1;
    }
};


std::uint32_t nameHash(std::string_view name) {
    return static_cast<std::uint32_t>(std::hash<std::string_view>{}(name));
}

// An area's file opened for its summary, named once it is open; none when
// it is missing. It stays open for the reads that confirm a name, a record
// at a time: hundreds of areas keep no read buffer each.
std::unique_ptr<InFile> openAreaFile(RunContext& context, const std::string& path) {
    if (!context.files.exists(path)) return nullptr;
    auto file = LabelledFile(context, FileLabel::second, path).namedAfter([&] { return context.files.openRead(path); });
    file->readUnbuffered();
    return file;
}

IndexFile loadIndexFile(RunContext& context, const std::string& path, FilterTable& filters) {
    IndexFile index;
    index.file = openAreaFile(context, path);
    if (!index.file) return index;
    index.present = true;
    index.note(wholeFile(*index.file), filters);
    return index;
}

ListingNames loadListingNames(RunContext& context, const std::string& path, FilterTable& filters) {
    ListingNames listing;
    listing.file = openAreaFile(context, path);
    if (!listing.file) return listing;
    listing.present = true;
    listing.entries.reserve(static_cast<std::size_t>(listing.file->size()) / listingRecordSize);
    forEachNameLine(*listing.file, [&](std::uint32_t record, std::string_view name) {
        listing.entries.emplace_back(nameHash(name), record);
    });
    std::sort(listing.entries.begin(), listing.entries.end());
    listing.entries.shrink_to_fit();
    listing.noteHashes(filters);
    return listing;
}

// A file that cannot be read is reported by the error trap and searched
// again by the next download.
template <class Entry, class Load>
const Entry* cached(RunContext& context, std::unordered_map<std::string, Entry>& files, const std::string& path,
                    Load load) {
    if (auto it = files.find(path); it != files.end()) {
        LabelledFile(context, FileLabel::second, path).keptOpen();
        return &it->second;
    }
    Entry loaded;
    if (!context.trap.step(process::downloadRecorder, [&] { loaded = load(path); })) return nullptr;
    return &files.emplace(path, std::move(loaded)).first->second;
}

// Whether a block of the index file holds the name: only the blocks whose
// filters have every three-byte sequence of the name are read. A shorter
// name is looked for in the whole file.
bool blockHolds(const IndexFile& index, const SoughtName& sought) {
    const std::string& name = sought.name;
    if (name.size() < gramLengths[0]) return someBlockHolds(wholeFile(*index.file), name);
    for (std::size_t block = 0; block < index.blocks.size(); ++block) {
        if (!covers(index.blocks[block], sought.blockGrams)) continue;
        std::string bytes = index.file->readAt(static_cast<std::int64_t>(block * indexBlockSize), indexBlockSize);
        if (bytes.find(name) != std::string::npos) return true;
    }
    return false;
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
    FilterTable indexFilters{filterBitCount};
    FilterTable listingFilters{listingFilterBitCount};
    SoughtName sought;
};

namespace {
AreaSearchCache& searchCache(RunContext& context) {
    return context.layerStates.of<AreaSearchCache>();
}

SoughtName& sought(AreaSearchCache& cache, const std::string& name) {
    SoughtName& sought = cache.sought;
    if (sought.known && sought.name == name) return sought;
    sought.known = true;
    sought.name = name;
    sought.hash = nameHash(name);
    sought.indexFiles.clear();
    sought.grams.clear();
    sought.blockGrams = {};
    for (std::size_t at = 0; at + gramLengths[0] <= name.size(); ++at) {
        noteBlockGram(sought.blockGrams, std::string_view(name).substr(at, gramLengths[0]));
    }
    for (std::size_t length : gramLengths) {
        for (std::size_t at = 0; at + length <= name.size(); ++at) {
            sought.grams.push_back(gramBit(name.substr(at, length)));
        }
    }
    return sought;
}
}  // namespace

AreaFileSearch searchIndexFile(RunContext& context, const std::string& path, const std::string& name) {
    AreaSearchCache& cache = searchCache(context);
    const IndexFile* index = cached(context, cache.indexFiles, path,
                                    [&](const std::string& file) { return loadIndexFile(context, file, cache.indexFilters); });
    if (index == nullptr) return AreaFileSearch::unreadable;
    if (!index->present) return AreaFileSearch::missing;
    if (!sought(cache, name).inIndexFile(cache.indexFilters, index->filter)) return AreaFileSearch::lacks;
    return confirmed(context, [&] { return blockHolds(*index, sought(cache, name)); });
}

ListingEntry findListingEntry(RunContext& context, const std::string& path, const std::string& name) {
    AreaSearchCache& cache = searchCache(context);
    const ListingNames* listing = cached(context, cache.listings, path, [&](const std::string& file) {
        return loadListingNames(context, file, cache.listingFilters);
    });
    if (listing == nullptr) return {AreaFileSearch::unreadable};
    if (!listing->present) return {AreaFileSearch::missing};
    std::uint32_t hash = sought(cache, name).hash;
    if (!listing->mayHold(cache.listingFilters, hash)) return {AreaFileSearch::lacks};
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

void forgetAreaSearches(RunContext& context) { context.layerStates.forget<AreaSearchCache>(); }

}  // namespace korvex
