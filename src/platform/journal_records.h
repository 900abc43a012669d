#pragma once
// The journal's file format: a CR LF text file of records, each line its own
// checksum, a blank and its body: a header naming the run, then one record
// per change as it is about to be made ("A length path": the length of a
// file before the run's first append to it, -1 when it did not exist; "W
// path": a file written anew, the temporary file of a rewrite; "S basis
// length modified tail path": a rewrite of the file staged beside it, with
// what the target was then; "D path": a removal made at the commit), then
// the commit record: "C", one "R basis length modified tail from staged
// path" per rename, one "X path" per removal, and "E checksum" over the
// record's bodies before it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/journal.h"

namespace korvex {

inline constexpr std::string_view journalHeader = "KORVEX JOURNAL 2";

struct RecordedAppend {
    std::int64_t length;
    std::string path;
};

// One rename of a commit record: the target as it was checked, how far into
// it the staged content reaches (from, -1 for a rewrite made without it) and
// the staged content's length then.
struct CommitEntry {
    std::string target;
    TargetIdentity identity;
    std::int64_t from = -1;
    std::int64_t stagedLength = 0;
};

// What a journal on disk holds; only whole records with their checksums count.
struct JournalContent {
    std::string run;
    std::vector<RecordedAppend> appends;
    std::vector<std::string> written;
    std::vector<std::string> staged;
    std::optional<std::vector<CommitEntry>> commit;  // a whole commit record
    std::vector<std::string> removals;               // of the whole commit record
};

// FNV-1a over the bytes: a torn or mixed record does not match.
std::string checksumOf(std::string_view bytes);
// One record line: its checksum, a blank, the body, CR LF.
std::string journalLine(std::string_view body);
// The fields of a target's identity in a record body.
std::string identityFields(const TargetIdentity& identity);
// The commit record's lines.
std::string commitRecord(const std::vector<CommitEntry>& entries, const std::vector<std::string>& removals);
// What a journal file's bytes hold: the whole records up to the first torn one.
JournalContent parseJournal(const std::string& bytes);

}  // namespace korvex
