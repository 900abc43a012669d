/*
 * Builds the file-area data of the run: excluded area numbers, areas, upload directories with
 * their listings, and the watch list, all kept in the context's fileAreas. A missing FAREA.DAT
 * leads to a fatal stop; otherwise four stages run in order, each as a trapped step, so that a
 * trapped failure in one does not keep the next from running. Inside the stages, smaller steps
 * confine a bad item or record to itself.
 */
#include "config/file_areas.h"

#include <algorithm>
#include <limits>

#include "common/fatal_stop.h"
#include "common/labelled_file.h"
#include "common/process_numbers.h"
#include "platform/bytes.h"
#include "platform/failure.h"
#include "platform/text_files.h"

namespace korvex {
namespace {

// Records lie back to back: record r, counted from 0, starts at r * 1280, so the third starts at
// byte 2560.
constexpr std::size_t areaRecordSize = 1280;
constexpr std::size_t areaCapacity = 200;
constexpr std::size_t uploadPairCapacity = 200;
constexpr std::size_t excludedAreaCapacity = 50;
constexpr std::size_t watchListCapacity = 20;

// Field offsets of a FAREA.DAT record.
constexpr std::size_t uploadDirectoryOffset = 128;
constexpr std::size_t listingFileOffset = 209;
constexpr std::size_t uploadListingOffset = 290;
constexpr std::size_t areaFlagOffset = 371;
constexpr std::size_t indexFileOffset = 375;

// The size is tested before the push, so a full list stays as it is: with a capacity of 20, entry
// 21 fails and the first 20 remain.
template <class Entry>
void appendWithin(std::vector<Entry>& list, std::size_t capacity, Entry entry) {
    if (list.size() >= capacity) fail(situation::subscriptOutOfRange, "list full");
    list.push_back(std::move(entry));
}

// A text field: from its offset to the first NUL byte of the record.
std::string textField(const std::string& record, std::size_t offset) {
    // A NUL at the offset itself gives an empty text. With the offset at 128 and the first NUL at
    // 140, the text is the 12 bytes 128 to 139.
    auto end = record.find('\0', offset);
    if (end == std::string::npos) fail(situation::illegalFunctionCall, "FAREA.DAT: text field without end");
    return record.substr(offset, end - offset);
}

// "/Z": "D:" at the start of a path becomes "\D\".
std::string mappedPath(const RunContext& context, std::string path) {
    // The match is case-sensitive and only at the very start: a path beginning with "d:" comes
    // back unchanged.
    if (context.options.mapDriveD && path.starts_with("D:")) path = "\\D\\" + path.substr(2);
    return path;
}

// Area numbers are 16-bit integers.
std::int32_t areaNumber(std::int64_t value) {
    // The range is tested on the 64-bit value, before the cast narrows it: 32767 passes, 32768
    // fails as an overflow.
    if (value < std::numeric_limits<std::int16_t>::min() || value > std::numeric_limits<std::int16_t>::max()) {
        fail(situation::overflow, "area number");
    }
    return static_cast<std::int32_t>(value);
}

// A list file of the work folder, named in the second file label; none when
// it is not there.
std::unique_ptr<InFile> openWorkList(RunContext& context, const char* name) {
    std::string path = context.state.workDir + name;
    if (!context.files.exists(path)) return nullptr;
    return LabelledFile(context, FileLabel::second, name).openRead(path);
}

// The list is emptied first, so without KORVEX.AFX no area is excluded.
void loadExcludedAreas(RunContext& context) {
    auto& excluded = context.fileAreas.excludedAreas;
    excluded.clear();
    auto file = openWorkList(context, "KORVEX.AFX");
    if (!file) return;
    ItemReader reader(*file, LineRule::editor);
    while (!reader.atEnd()) {
        std::int32_t number = 0;
        // Reading and storing are separate steps: when the number can't be read or is out of
        // range, the loop moves on and the initial 0 is not stored in its place.
        if (!context.trap.step(process::fileAreas, [&] { number = areaNumber(reader.number()); })) continue;
        context.trap.step(process::fileAreas, [&] { appendWithin(excluded, excludedAreaCapacity, number); });
    }
}

// The upload queue stays for the next run that checks uploads. A progress
// file without its queue is left by a check that finished but was stopped
// before it could remove that file too; it must not apply to a new queue.
void removeProgressWithoutQueue(RunContext& context) {
    std::string progress = context.state.workDir + std::string(uploadProgressFile);
    if (context.files.exists(context.state.workDir + std::string(uploadQueueFile))) return;
    if (context.files.exists(progress)) context.files.remove(progress);
}

// Both texts are read before anything is appended, so a record with an unterminated field adds no
// half-filled area.
void takeArea(RunContext& context, const std::string& record) {
    FileArea area{mappedPath(context, textField(record, listingFileOffset)),
                  mappedPath(context, textField(record, indexFileOffset))};
    appendWithin(context.fileAreas.areas, areaCapacity, std::move(area));
}

// The pair test compares the texts as read, before their trailing blanks go.
void takeUploadDirectory(RunContext& context, const std::string& record) {
    std::string directory = mappedPath(context, textField(record, uploadDirectoryOffset));
    std::string listing = mappedPath(context, textField(record, uploadListingOffset));
    if (!context.options.checkUploads || directory.empty() || listing.empty()) return;
    auto& pairs = context.fileAreas.uploadDirectories;
    bool listed = std::any_of(pairs.begin(), pairs.end(), [&](const UploadDirectory& pair) {
        return pair.directory == directory && pair.listingFile == listing;
    });
    if (listed) return;
    appendWithin(pairs, uploadPairCapacity, UploadDirectory{trimRight(directory), trimRight(listing)});
}

void readAreaDefinitions(RunContext& context, const std::string& path) {
    // Both lists are cleared before the open, so a failed open leaves them empty rather than
    // holding earlier entries.
    context.fileAreas.areas.clear();
    context.fileAreas.uploadDirectories.clear();
    auto file = LabelledFile(context, FileLabel::second, "FAREA.DAT").openRead(path);
    // The division drops an incomplete record at the end: a file of 3000 bytes gives 2 records,
    // and its last 440 bytes are not read.
    auto records = static_cast<std::size_t>(file->size()) / areaRecordSize;
    for (std::size_t r = 0; r < records; ++r) {
        std::string record;
        if (!context.trap.step(process::fileAreas, [&] {
                record = file->readAt(static_cast<std::int64_t>(r * areaRecordSize), areaRecordSize);
                // A short record must fail here, because the flag byte and the field offsets below
                // are used without a length check of their own.
                if (record.size() < areaRecordSize) fail(situation::inputPastEnd, "FAREA.DAT record");
            })) {
            continue;
        }
        // A flagged record is passed over whole, its upload directory included, unless the
        // configuration asks for flagged areas.
        if (record[areaFlagOffset] != '\0' && !context.config.includeFlaggedAreas) continue;
        // The area and the upload directory are taken in separate steps, so a failure in one still
        // lets the other be stored.
        context.trap.step(process::fileAreas, [&] { takeArea(context, record); });
        context.trap.step(process::fileAreas, [&] { takeUploadDirectory(context, record); });
    }
}

void loadWatchList(RunContext& context) {
    auto& watch = context.fileAreas.watchList;
    watch.clear();
    auto file = openWorkList(context, "KORVEX.CHK");
    if (!file) return;
    LineReader reader(*file, LineRule::editor);
    for (std::string line; reader.next(line);) {
        // Lines are stored as read. Once the list is full each further line fails in its own step,
        // and reading goes on to the end of the file.
        context.trap.step(process::fileAreas, [&] { appendWithin(watch, watchListCapacity, line); });
    }
    context.log.longLines("KORVEX.CHK", reader.longLines());
}

}  // namespace

void buildFileAreaTable(RunContext& context) {
    std::string areaFile = context.config.bbsDir + "MWORK\\FAREA.DAT";
    // This test comes before the stages, while no list has been cleared and no progress file
    // removed.
    if (!context.files.exists(areaFile)) {
        fatalStop(context, FatalStop::fileAreaFileMissing, context.files.explainPath(areaFile));
    }
    context.trap.step(process::fileAreas, [&] { loadExcludedAreas(context); });
    context.trap.step(process::fileAreas, [&] { removeProgressWithoutQueue(context); });
    context.trap.step(process::fileAreas, [&] { readAreaDefinitions(context, areaFile); });
    context.trap.step(process::fileAreas, [&] { loadWatchList(context); });
}

}  // namespace korvex
