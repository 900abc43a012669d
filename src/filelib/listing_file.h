#pragma once
// Area listings: fixed records of 78 bytes, one line of 76 characters and
// CR LF each. An entry is a name line (the file name at column 1) and the
// continuation lines after it, which begin with two blanks. Bytes after the
// last whole record are carried along unchanged.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvex {

inline constexpr std::size_t listingRecordSize = 78;

// True when the record is a name line (it does not begin with a blank) whose
// first word is exactly the name.
bool isNameLineOf(std::string_view record, std::string_view name);

// The first word of every name line among the whole records.
std::vector<std::string> entryNames(std::string_view listing);

// What a recorded download writes into an entry.
struct DownloadMark {
    std::string date;       // "mm-dd-yyyy"
    bool addUploader;       // "/M"
    std::string sysopName;  // for the "Uploaded By:" line
};

// The listing with one more download counted in the entry of the name: its
// "# Downloads:" line raised by one and dated, or a first counter line added
// after the description (and an uploader line where the entry has none, when
// asked). Nothing when no name line holds the name.
std::optional<std::string> withDownloadCounted(std::string_view listing, std::string_view name,
                                               const DownloadMark& mark);

}  // namespace korvex
