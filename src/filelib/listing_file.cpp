#include "filelib/listing_file.h"

#include <algorithm>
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

constexpr std::int64_t countLimit = std::numeric_limits<std::int32_t>::max();

// The number after "# Downloads:", blanks before it skipped; none is 0. A
// number that reaches countLimit is read as countLimit.
std::int64_t readCount(std::string_view record) {
    std::string_view rest = record.substr(record.find(counterText) + counterText.size());
    std::size_t i = 0;
    while (i < rest.size() && rest[i] == ' ') ++i;
    std::int64_t count = 0;
    for (; i < rest.size() && rest[i] >= '0' && rest[i] <= '9' && count < countLimit; ++i) {
        count = std::min(count * 10 + (rest[i] - '0'), countLimit);
    }
    return count;
}

std::int64_t countIn(std::string_view record) {
    std::int64_t count = readCount(record);
    if (count >= countLimit) fail(situation::overflow, "download count");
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

namespace {

// Where a download of the name is counted: the record after the entry's
// description, and whether that record is its counter line.
struct CountPlace {
    std::size_t records;
    std::size_t next;
    bool counted;
};

std::optional<CountPlace> countPlace(std::string_view listing, std::string_view name) {
    std::size_t records = listing.size() / listingRecordSize;
    std::size_t entry = 0;
    while (entry < records && !isNameLineOf(recordAt(listing, entry), name)) ++entry;
    if (entry == records) return std::nullopt;
    std::size_t next = entry + 1;
    while (next < records && isDescriptionLine(recordAt(listing, next))) ++next;
    return CountPlace{records, next, next < records && isCounterLine(recordAt(listing, next))};
}

}  // namespace

bool countsAtOnce(std::string_view listing, std::string_view name, std::uint32_t times) {
    auto place = countPlace(listing, name);
    std::int64_t first = place && place->counted ? readCount(recordAt(listing, place->next)) : 0;
    return first + times - 1 < countLimit;
}

std::optional<std::string> withDownloadCounted(std::string_view listing, std::string_view name,
                                               const DownloadMark& mark) {
    auto place = countPlace(listing, name);
    if (!place) return std::nullopt;
    auto [records, next, counted] = *place;
    std::string updated(listing.substr(0, next * listingRecordSize));
    if (counted) {
        updated += counterLine(countIn(recordAt(listing, next)) + mark.times, mark.date);
        ++next;
    } else {
        updated += counterLine(mark.times, mark.date);
    }
    // After a counter line an uploader line is added only before a further
    // record; a new counter line gets one at the end of the listing too.
    bool uploaderFollows = next < records && holdsUploader(recordAt(listing, next));
    if (mark.addUploader && !uploaderFollows && (next < records || !counted)) updated += uploaderLine(mark.sysopName);
    updated += listing.substr(next * listingRecordSize);
    return updated;
}

namespace {

// Whole records of a file, read in large blocks; the bytes after the last
// whole record are kept apart.
class RecordReader {
public:
    explicit RecordReader(InFile& file) : file_(file) {}

    // The next whole record; valid until the next call.
    bool next(std::string_view& record) {
        if (end_ - begin_ < listingRecordSize && !fill()) return false;
        record = std::string_view(buffer_).substr(begin_, listingRecordSize);
        begin_ += listingRecordSize;
        return true;
    }
    std::string_view remainder() const { return std::string_view(buffer_).substr(begin_, end_ - begin_); }

private:
    static constexpr std::size_t blockSize = 1024 * listingRecordSize;

    bool fill() {
        buffer_.erase(0, begin_);
        end_ -= begin_;
        begin_ = 0;
        while (end_ < listingRecordSize) {
            buffer_.resize(end_ + blockSize);
            std::size_t got = file_.read(buffer_.data() + end_, blockSize);
            end_ += got;
            buffer_.resize(end_);
            if (got == 0) return false;
        }
        return true;
    }

    InFile& file_;
    std::string buffer_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
};

// Collects the bytes written and hands them on in large blocks.
class BlockWriter {
public:
    explicit BlockWriter(OutFile& file) : file_(file) {}
    void write(std::string_view bytes) {
        buffer_ += bytes;
        if (buffer_.size() >= blockSize) flush();
    }
    void flush() {
        file_.write(buffer_);
        buffer_.clear();
    }

private:
    static constexpr std::size_t blockSize = 1 << 20;
    OutFile& file_;
    std::string buffer_;
};

}  // namespace

void forEachNameLine(InFile& file, const std::function<void(std::uint32_t, std::string_view)>& visit) {
    RecordReader reader(file);
    std::string_view record;
    for (std::uint32_t index = 0; reader.next(record); ++index) {
        if (record.front() != ' ') visit(index, firstWord(record));
    }
}

void copyWithDownloadsCounted(InFile& in, OutFile& out, std::span<const EntryDownload> downloads, bool addUploader,
                              const std::string& sysopName, const EditStep& editStep) {
    RecordReader reader(in);
    BlockWriter writer(out);
    std::string_view record;
    bool more = reader.next(record);
    std::size_t next = 0;
    for (std::uint32_t index = 0; more;) {
        while (next < downloads.size() && downloads[next].record < index) ++next;
        if (next == downloads.size() || downloads[next].record != index) {
            writer.write(record);
            ++index;
            more = reader.next(record);
            continue;
        }
        std::uint32_t entry = index;
        std::string window(record);
        std::string name(firstWord(record));
        for (++index; (more = reader.next(record)) && isContinuation(record); ++index) window += record;
        if (more) window += record;  // read only: it is written as the next record
        for (; next < downloads.size() && downloads[next].record == entry; ++next) {
            for (std::uint32_t left = downloads[next].times; left > 0;) {
                std::uint32_t times = countsAtOnce(window, name, left) ? left : 1;
                DownloadMark mark{std::string(downloads[next].date), addUploader, sysopName, times};
                editStep([&] {
                    if (auto counted = withDownloadCounted(window, name, mark)) window = std::move(*counted);
                });
                left -= times;
            }
        }
        writer.write(std::string_view(window).substr(0, window.size() - (more ? listingRecordSize : 0)));
    }
    writer.write(reader.remainder());
    writer.flush();
}

}  // namespace korvex
