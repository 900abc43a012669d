// The download counts written into a fuzzed listing. The first line of the
// input picks the downloads (each byte one of the listing's names, in log
// order; a byte above 127 also asks for the uploader line), the rest is the
// listing. The one-pass copy must give the bytes of counting each download
// in turn, and keep what is not a whole record as it was. A count too large
// to raise is a failure for the error trap: that download changes nothing.
#include <algorithm>
#include <map>

#include "filelib/listing_file.h"
#include "fuzz_support.h"
#include "platform/failure.h"

using namespace korvex;

namespace {

class MemoryOutFile final : public OutFile {
public:
    void write(std::string_view bytes) override { bytes_ += bytes; }
    void flush() override {}
    void flushToDisk() override {}
    std::string bytes_;
};

struct Named {
    std::uint32_t record;
    std::string name;
};

// The first name line of each name, in listing order.
std::vector<Named> firstNameLines(const std::string& listing) {
    fuzz::MemoryInFile file(listing);
    std::vector<Named> names;
    std::map<std::string, bool, std::less<>> seen;
    forEachNameLine(file, [&](std::uint32_t record, std::string_view name) {
        if (seen.emplace(std::string(name), true).second) names.push_back({record, std::string(name)});
    });
    return names;
}

void skipFailure(const std::function<void()>& edit) {
    try {
        edit();
    } catch (const Failure&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string picks;
    std::string listing;
    if (!fuzz::splitAtFirstLine(data, size, picks, listing) || picks.empty()) return 0;
    std::vector<Named> names = firstNameLines(listing);
    if (names.empty()) return 0;
    const bool addUploader = static_cast<unsigned char>(picks[0]) > 127;
    const DownloadMark mark{"12-21-1993", addUploader, "Sysop Name"};
    std::string expected = listing;
    std::vector<EntryDownload> downloads;
    for (unsigned char pick : picks) {
        const Named& named = names[pick % names.size()];
        downloads.push_back({named.record, 1, mark.date});
        skipFailure([&] {
            if (auto counted = withDownloadCounted(expected, named.name, mark)) expected = std::move(counted->listing);
        });
    }
    std::stable_sort(downloads.begin(), downloads.end(),
                     [](const EntryDownload& a, const EntryDownload& b) { return a.record < b.record; });
    // Every other input counts the downloads of an entry together.
    if (picks[0] % 2 == 1) {
        std::vector<EntryDownload> counted;
        for (const EntryDownload& download : downloads) {
            if (!counted.empty() && counted.back().record == download.record) {
                ++counted.back().times;
            } else {
                counted.push_back(download);
            }
        }
        downloads = std::move(counted);
    }
    fuzz::MemoryInFile in(listing);
    MemoryOutFile out;
    copyWithDownloadsCounted(in, out, downloads, addUploader, mark.sysopName, skipFailure, [](std::string_view) {});
    if (out.bytes_ != expected) __builtin_trap();
    std::size_t tail = listing.size() % listingRecordSize;
    if (out.bytes_.compare(out.bytes_.size() - tail, tail, listing, listing.size() - tail, tail) != 0) {
        __builtin_trap();
    }
    return 0;
}
