#pragma once
// Area listings: fixed records of 78 bytes, one line of 76 characters and
// CR LF each. An entry is a name line (the file name at column 1) and the
// continuation lines after it, which begin with two blanks. Bytes after the
// last whole record are carried along unchanged.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"

namespace korvex {

inline constexpr std::size_t listingRecordSize = 78;

// True when the record is a name line (it does not begin with a blank) whose
// first word is exactly the name.
bool isNameLineOf(std::string_view record, std::string_view name);

// Calls `visit` with the 0-based record and the first word of every name
// line among the whole records of the file.
void forEachNameLine(InFile& file, const std::function<void(std::uint32_t, std::string_view)>& visit);

// What a recorded download writes into an entry.
struct DownloadMark {
    std::string date;        // "mm-dd-yyyy"
    bool addUploader;        // "/M"
    std::string sysopName;   // for the "Uploaded By:" line
    std::uint32_t times = 1;  // downloads counted at once
};

struct CountedListing {
    std::string listing;
    bool countAtLargest;  // the entry's counter could not count all of them and stopped at its largest
};

// The listing with `mark.times` more downloads counted in the entry of the
// name: its "# Downloads:" line raised and dated, or a first counter line
// added after the description (and an uploader line where the entry has
// none, when asked). The count stops at the largest count (2147483647); a
// counter already there is left as it is. Counting several at once gives
// the bytes of counting them one by one. Nothing when no name line holds
// the name.
std::optional<CountedListing> withDownloadCounted(std::string_view listing, std::string_view name,
                                                  const DownloadMark& mark);

// Downloads to count in the entry whose name line is the whole record
// `record` (0-based) of the listing, all dated `date`.
struct EntryDownload {
    std::uint32_t record;
    std::uint32_t times;
    std::string_view date;
};

// Runs one edit of a window; a failing edit leaves the window as it was.
using EditStep = std::function<void(const std::function<void()>&)>;

// Copies the listing from `in` to `out` in one pass with the downloads
// counted, which are sorted by record and, within an entry, in log order.
// The downloads of an entry on one date are counted at once. The bytes are
// those of counting each download in turn with
// withDownloadCounted: an edit reaches from the entry's name line over its
// continuation lines to the record after them, and never changes a name line,
// so each entry is edited in a small window of its own. countAtLargest is
// called once with the name of each entry whose counter stopped at its largest.
void copyWithDownloadsCounted(InFile& in, OutFile& out, std::span<const EntryDownload> downloads, bool addUploader,
                              const std::string& sysopName, const EditStep& editStep,
                              const std::function<void(std::string_view)>& countAtLargest);

}  // namespace korvex
