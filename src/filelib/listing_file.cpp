#include "filelib/listing_file.h"

#include <limits>

#include "platform/bytes.h"
#include "platform/failure.h"

namespace korvex {
namespace {

constexpr std::size_t lineWidth = 76;
constexpr std::size_t textColumn = 34;  // blanks before the text of the lines written here
constexpr std::size_t countWidth = 4;
constexpr std::string_view counterText = "# Downloads:";
constexpr std::string_view uploaderText = "Uploaded By:";

std::string listingLine(std::string_view text) {
    return fixedWidth(repeat(' ', textColumn) + std::string(text), lineWidth) + std::string(crlf);
}

std::string counterLine(std::int64_t count, const std::string& date) {
    return listingLine(std::string(counterText) + " " + padRight(digits(count), countWidth) + "  Date: " + date);
}

std::string uploaderLine(const std::string& sysopName) {
    return listingLine(std::string(uploaderText) + " " + sysopName);
}

bool isContinuation(std::string_view record) { return record.starts_with("  "); }
bool holdsCounter(std::string_view record) { return contains(record, counterText); }
bool holdsUploader(std::string_view record) { return contains(record, uploaderText); }

bool isDescriptionLine(std::string_view record) {
    return isContinuation(record) && !holdsCounter(record) && !holdsUploader(record);
}

bool isCounterLine(std::string_view record) {
    return isContinuation(record) && holdsCounter(record) && !holdsUploader(record);
}

// The number after "# Downloads:", blanks before it skipped; none is 0.
std::int64_t countIn(std::string_view record) {
    std::string_view rest = record.substr(record.find(counterText) + counterText.size());
    std::size_t i = 0;
    while (i < rest.size() && rest[i] == ' ') ++i;
    std::int64_t count = 0;
    for (; i < rest.size() && rest[i] >= '0' && rest[i] <= '9'; ++i) {
        count = count * 10 + (rest[i] - '0');
        if (count >= std::numeric_limits<std::int32_t>::max()) fail(situation::overflow, "download count");
    }
    return count;
}

std::string_view firstWord(std::string_view record) {
    return record.substr(0, record.find_first_of(" \r\n"));
}

std::string_view recordAt(std::string_view listing, std::size_t index) {
    return listing.substr(index * listingRecordSize, listingRecordSize);
}

}  // namespace

bool isNameLineOf(std::string_view record, std::string_view name) {
    return !record.empty() && record.front() != ' ' && firstWord(record) == name;
}

std::vector<std::string> entryNames(std::string_view listing) {
    std::vector<std::string> names;
    std::size_t records = listing.size() / listingRecordSize;
    for (std::size_t r = 0; r < records; ++r) {
        std::string_view record = recordAt(listing, r);
        if (!record.empty() && record.front() != ' ') names.emplace_back(firstWord(record));
    }
    return names;
}

std::optional<std::string> withDownloadCounted(std::string_view listing, std::string_view name,
                                               const DownloadMark& mark) {
    std::size_t records = listing.size() / listingRecordSize;
    std::size_t entry = 0;
    while (entry < records && !isNameLineOf(recordAt(listing, entry), name)) ++entry;
    if (entry == records) return std::nullopt;

    std::size_t next = entry + 1;
    while (next < records && isDescriptionLine(recordAt(listing, next))) ++next;
    std::string updated(listing.substr(0, next * listingRecordSize));
    bool counted = next < records && isCounterLine(recordAt(listing, next));
    if (counted) {
        updated += counterLine(countIn(recordAt(listing, next)) + 1, mark.date);
        ++next;
    } else {
        updated += counterLine(1, mark.date);
    }
    // After a counter line an uploader line is added only before a further
    // record; a new counter line gets one at the end of the listing too.
    bool uploaderFollows = next < records && holdsUploader(recordAt(listing, next));
    if (mark.addUploader && !uploaderFollows && (next < records || !counted)) updated += uploaderLine(mark.sysopName);
    updated += listing.substr(next * listingRecordSize);
    return updated;
}

}  // namespace korvex
