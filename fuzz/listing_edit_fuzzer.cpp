// The download count written into a fuzzed listing. The first line of the
// input is the file name, the rest the listing. What is not a whole record
// stays as it was, and an edited listing is still whole records plus the same
// tail. A count too large to raise is a failure for the error trap.
#include "filelib/listing_file.h"
#include "fuzz_support.h"
#include "platform/failure.h"

using namespace korvex;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string name;
    std::string listing;
    if (!fuzz::splitAtFirstLine(data, size, name, listing)) return 0;
    entryNames(listing);
    for (bool uploader : {false, true}) {
        std::optional<std::string> edited;
        try {
            edited = withDownloadCounted(listing, name, DownloadMark{"12-21-1993", uploader, "Sysop Name"});
        } catch (const Failure&) {
            continue;
        }
        if (!edited) continue;
        std::size_t tail = listing.size() % listingRecordSize;
        if (edited->size() % listingRecordSize != tail) __builtin_trap();
        if (edited->compare(edited->size() - tail, tail, listing, listing.size() - tail, tail) != 0) __builtin_trap();
    }
    return 0;
}
