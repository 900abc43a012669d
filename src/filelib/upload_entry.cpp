/*
 * Finds one upload's entry in a listing of fixed-length records, then either drops it or rewrites
 * its name and size columns. updateUploadEntry reads the whole listing into memory, changes the
 * records there and writes them back by way of a temporary copy in the listing's folder. For an
 * update the size comes from a DIR run through the command interpreter, so the archive must
 * already lie in the upload directory under its new name for a size to be found. The file work
 * runs in steps of the context's error trap, and a failed read ends the edit before the listing is
 * rewritten.
 */
#include "filelib/upload_entry.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "common/labelled_file.h"
#include "common/leftover_files.h"
#include "common/process_numbers.h"
#include "platform/bytes.h"
#include "platform/dos_path.h"
#include "platform/failure.h"
#include "platform/text_files.h"

namespace korvex {
namespace {

constexpr std::size_t recordLength = 78;
constexpr std::size_t sizeStart = 12;  // columns 13-22
constexpr std::size_t sizeWidth = 10;
constexpr std::size_t descriptionStart = 34;  // columns 35-74
constexpr std::size_t descriptionWidth = 40;

// A listing as whole 78-byte records and the shorter remainder after them,
// which is kept as it stands.
struct Listing {
    std::vector<std::string> records;
    std::string remainder;
};

// basis receives the length the listing had when it was opened; the rewrite needs it to tell what
// was appended since.
Listing readListing(FileSystem& files, const std::string& path, std::int64_t& basis) {
    auto file = files.openRead(path);
    basis = file->size();
    std::string bytes(static_cast<std::size_t>(basis), '\0');
    bytes.resize(file->read(bytes.data(), bytes.size()));
    Listing listing;
    // Integer division rounds down to whole records: 200 bytes give 2 * 78 = 156 bytes of records
    // and a remainder of 44.
    std::size_t whole = bytes.size() / recordLength * recordLength;
    for (std::size_t at = 0; at < whole; at += recordLength) listing.records.push_back(bytes.substr(at, recordLength));
    listing.remainder = bytes.substr(whole);
    return listing;
}

std::string joined(const Listing& listing) {
    std::string bytes;
    for (const std::string& record : listing.records) bytes += record;
    return bytes + listing.remainder;
}

// Two leading blanks tie a record to the name line above it, so an entry runs from its name line
// up to the next record that starts otherwise.
bool isContinuation(std::string_view record) { return record.substr(0, 2) == "  "; }

// Columns 13-22 of the last line of a directory listing of the archive that
// begins with its base name; nothing when there is none.
std::optional<std::string> listedSize(RunContext& context, const std::string& baseName, const std::string& archive) {
    std::optional<std::string> size;
    context.trap.step(process::uploadEntry, [&] { commandInterpreter(context).run("DIR " + archive + " > T$"); });
    context.trap.step(process::uploadEntry, [&] {
        for (const std::string& line : readLines(context.files, "T$")) {
            bool named = equalFolded(std::string_view(line).substr(0, baseName.size()), baseName);
            // A match of 12 characters or fewer has no size column, and substr would throw on one
            // shorter than that. Of several matches the last one counts.
            if (named && line.size() > sizeStart) size = line.substr(sizeStart, sizeWidth);
        }
    });
    // A step of its own, so that T$ is removed even when reading it failed.
    context.trap.step(process::uploadEntry, [&] { context.files.remove("T$"); });
    return size;
}

void writeDescription(RunContext& context, const std::vector<std::string>& entry) {
    LabelledFile(context, FileLabel::second, "DESC.SDI").replace("DESC.SDI", [&](OutFile& file) {
        for (const std::string& record : entry) file.writeLine(record.substr(descriptionStart, descriptionWidth));
    });
}

}  // namespace

std::string entryEditTemporary(const std::string& listingPath) {
    return folderWithSeparator(listingPath) + std::string(entryEditTemporaryName);
}

CommandInterpreter& commandInterpreter(RunContext& context) {
    if (context.commands == nullptr) fail(situation::deviceUnavailable, "no command interpreter");
    return *context.commands;
}

bool updateUploadEntry(RunContext& context, EntryEdit mode, bool withDescription, const std::string& baseName,
                       const std::string& uploadDirectory, const std::string& extension,
                       const std::string& listingPath) {
    ErrorTrap& trap = context.trap;
    std::string temporary = entryEditTemporary(listingPath);
    // A $TMP.TMP of an interrupted edit may be the only whole listing.
    if (!trap.step(process::uploadEntry, [&] { keepLeftover(context, temporary, listingPath); })) return false;
    Listing listing;
    std::int64_t basis = 0;
    if (!trap.step(process::uploadEntry, [&] { listing = readListing(context.files, listingPath, basis); })) return false;

    // The closing blank makes the whole name match: "FOO.Z " does not find a record that starts
    // with FOO.ZIP.
    std::string queuedName = baseName + extension + " ";
    auto& records = listing.records;
    auto first = std::find_if(records.begin(), records.end(), [&](const std::string& record) {
        return !isContinuation(record) && equalFolded(std::string_view(record).substr(0, queuedName.size()), queuedName);
    });
    if (first == records.end()) return false;
    auto last =
        std::find_if(first + 1, records.end(), [](const std::string& record) { return !isContinuation(record); });

    std::vector<std::string> entry;
    if (mode == EntryEdit::remove) {
        records.erase(first, last);
    } else {
        std::string newName = baseName + "." + context.host.archiveExtension;
        // Overwrites exactly as many characters as it inserts, as the size below does too, so the
        // record keeps its 78 bytes. A record of another length would shift all those after it at
        // the next read.
        first->replace(0, std::min(newName.size(), first->size()), newName.substr(0, first->size()));
        std::optional<std::string> size = listedSize(context, baseName, uploadDirectory + "\\" + newName);
        // Without a size from the directory listing the old columns stay.
        if (size) first->replace(sizeStart, size->size(), *size);
        entry.assign(first, last);
    }
    trap.step(process::uploadEntry, [&] {
        // Entries the BBS adds to the listing meanwhile are carried over.
        LabelledFile(context, FileLabel::second, listingPath)
            .replace(listingPath, [&](OutFile& out) { out.write(joined(listing)); }, temporary, basis);
    });
    if (mode == EntryEdit::update && withDescription)
        trap.step(process::uploadEntry, [&] { writeDescription(context, entry); });
    return true;
}

}  // namespace korvex
