/*
 * Treats a listing as a row of fixed 78-byte records, so a record is found by multiplying its
 * number, and edits download counters in it. withDownloadCounted does one edit in memory: it finds
 * the name line, passes the description and raises or inserts the counter line.
 * copyWithDownloadsCounted streams a whole listing through RecordReader and BlockWriter and hands
 * that function one entry at a time as a small window. Record numbers, there and in
 * forEachNameLine, count the records of the input, so lines inserted into the output do not shift
 * them.
 */
#include "filelib/listing_file.h"

#include <algorithm>
#include <limits>

#include "platform/bytes.h"

namespace korvex {
namespace {

constexpr std::size_t lineWidth = 76;
constexpr std::size_t textColumn = 34;  // blanks before the text of the lines written here
constexpr std::size_t countWidth = 4;
constexpr std::string_view counterText = "# Downloads:";
constexpr std::string_view uploaderText = "Uploaded By:";

std::string listingLine(std::string_view text) {
    // The text is brought to 76 characters and CR LF makes it 78 bytes. A line of another length
    // would shift every record after it.
    return fixedWidth(repeat(' ', textColumn) + std::string(text), lineWidth) + std::string(crlf);
}

std::string counterLine(std::int64_t count, const std::string& date) {
    // Even the largest count, ten digits, fits the line: 34 + 12 + 1 + 10 + 8 + 10 = 75 of the 76
    // columns.
    return listingLine(std::string(counterText) + " " + padRight(digits(count), countWidth) + "  Date: " + date);
}

std::string uploaderLine(const std::string& sysopName) {
    return listingLine(std::string(uploaderText) + " " + sysopName);
}

bool isContinuation(std::string_view record) { return record.starts_with("  "); }
bool holdsCounter(std::string_view record) { return contains(record, counterText); }
bool holdsUploader(std::string_view record) { return contains(record, uploaderText); }

// The first line with a counter or uploader text ends the description, and a new counter line goes
// in at that point.
bool isDescriptionLine(std::string_view record) {
    return isContinuation(record) && !holdsCounter(record) && !holdsUploader(record);
}

// A line with both texts is not taken for a counter, so it is kept and a new counter line goes in
// before it.
bool isCounterLine(std::string_view record) {
    return isContinuation(record) && holdsCounter(record) && !holdsUploader(record);
}

constexpr std::int64_t largestCount = std::numeric_limits<std::int32_t>::max();

// The number after "# Downloads:", blanks before it skipped; none is 0. A
// number past the largest count reads as the largest count.
std::int64_t countIn(std::string_view record) {
    // The record must hold the counter text, as isCounterLine has checked: find would otherwise
    // return npos and the sum would wrap round.
    std::string_view rest = record.substr(record.find(counterText) + counterText.size());
    std::size_t i = 0;
    while (i < rest.size() && rest[i] == ' ') ++i;
    std::int64_t count = 0;
    // The loop stops at the largest count, so the 64-bit product cannot overflow. For 2147483650
    // the first nine digits give 214748365, the tenth makes 2147483650, and min lowers that to
    // 2147483647.
    for (; i < rest.size() && rest[i] >= '0' && rest[i] <= '9' && count < largestCount; ++i) {
        count = std::min(count * 10 + (rest[i] - '0'), largestCount);
    }
    return count;
}

std::string_view firstWord(std::string_view record) {
    // Without a blank or line end find_first_of returns npos, and the whole record is the word.
    return record.substr(0, record.find_first_of(" \r\n"));
}

std::string_view recordAt(std::string_view listing, std::size_t index) {
    return listing.substr(index * listingRecordSize, listingRecordSize);
}

}  // namespace

bool isNameLineOf(std::string_view record, std::string_view name) {
    return !record.empty() && record.front() != ' ' && firstWord(record) == name;
}

std::optional<CountedListing> withDownloadCounted(std::string_view listing, std::string_view name,
                                                  const DownloadMark& mark) {
    // The division leaves out a last partial record: 200 bytes are 2 records, and the other 44
    // bytes go along with the final append.
    std::size_t records = listing.size() / listingRecordSize;
    std::size_t entry = 0;
    while (entry < records && !isNameLineOf(recordAt(listing, entry), name)) ++entry;
    if (entry == records) return std::nullopt;
    std::size_t next = entry + 1;
    while (next < records && isDescriptionLine(recordAt(listing, next))) ++next;
    CountedListing result{std::string(listing.substr(0, next * listingRecordSize)), false};
    std::string& updated = result.listing;
    bool counted = next < records && isCounterLine(recordAt(listing, next));
    std::int64_t count = counted ? countIn(recordAt(listing, next)) : 0;
    // The count stops at the largest; a counter already there is left as it is.
    result.countAtLargest = count + mark.times > largestCount;
    // A counter already at the largest keeps its whole line, the old date included.
    if (counted && count == largestCount) {
        updated += recordAt(listing, next);
        ++next;
    } else if (counted) {
        // With 2147483640 in the line and 10 more downloads, 2147483647 is written and
        // countAtLargest is true.
        updated += counterLine(std::min(count + mark.times, largestCount), mark.date);
        ++next;
    } else {
        updated += counterLine(mark.times, mark.date);
    }
    // After a counter line an uploader line is added only before a further
    // record; a new counter line gets one at the end of the listing too.
    bool uploaderFollows = next < records && holdsUploader(recordAt(listing, next));
    if (mark.addUploader && !uploaderFollows && (next < records || !counted)) updated += uploaderLine(mark.sysopName);
    updated += listing.substr(next * listingRecordSize);
    return result;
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
    // Meant for after next has returned false, when less than one record is left in the buffer.
    std::string_view remainder() const { return std::string_view(buffer_).substr(begin_, end_ - begin_); }

private:
    static constexpr std::size_t blockSize = 1024 * listingRecordSize;

    // Moves the unread bytes to the front, then reads until a whole record is there. A short read
    // is not taken for the end of the file; only a read of 0 bytes is, and the partial record then
    // stays for remainder.
    bool fill() {
        buffer_.erase(0, begin_);
        end_ -= begin_;
        begin_ = 0;
        while (end_ < listingRecordSize) {
            // The buffer grows by a block for the read and is cut back to the bytes received, so
            // its size equals end_ again before anything looks at it.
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
    // No destructor does this: the last bytes, less than a block, reach the file only when the
    // owner calls flush.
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

// The index counts continuation lines too. The word points into the reader's buffer, so a visitor
// that keeps it must copy it.
void forEachNameLine(InFile& file, const std::function<void(std::uint32_t, std::string_view)>& visit) {
    RecordReader reader(file);
    std::string_view record;
    for (std::uint32_t index = 0; reader.next(record); ++index) {
        if (record.front() != ' ') visit(index, firstWord(record));
    }
}

void copyWithDownloadsCounted(InFile& in, OutFile& out, std::span<const EntryDownload> downloads, bool addUploader,
                              const std::string& sysopName, const EditStep& editStep,
                              const std::function<void(std::string_view)>& countAtLargest) {
    RecordReader reader(in);
    BlockWriter writer(out);
    std::string_view record;
    bool more = reader.next(record);
    // Downloads and records are both walked forward only, which is why the downloads must be
    // sorted. One whose record was already passed, such as a continuation line inside a window, is
    // skipped.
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
        // Window and name are copies, because the view in record does not outlive the next read.
        std::string window(record);
        std::string name(firstWord(record));
        for (++index; (more = reader.next(record)) && isContinuation(record); ++index) window += record;
        // The edit must see whether a record follows the entry, since that decides about the
        // uploader line.
        if (more) window += record;  // read only: it is written as the next record
        bool atLargest = false;
        for (; next < downloads.size() && downloads[next].record == entry; ++next) {
            DownloadMark mark{std::string(downloads[next].date), addUploader, sysopName, downloads[next].times};
            // Each edit starts from the window the one before it left. The window is replaced only
            // after the count succeeded, so a failure in between loses that one edit and not the
            // earlier ones.
            editStep([&] {
                if (auto counted = withDownloadCounted(window, name, mark)) {
                    window = std::move(counted->listing);
                    atLargest = atLargest || counted->countAtLargest;
                }
            });
        }
        if (atLargest) countAtLargest(name);
        // The record read ahead is still the last 78 bytes, as edits insert before it. A window of
        // 4 records that gained a counter line has 390 bytes, and 312 are written.
        writer.write(std::string_view(window).substr(0, window.size() - (more ? listingRecordSize : 0)));
    }
    writer.write(reader.remainder());
    writer.flush();
}

}  // namespace korvex
