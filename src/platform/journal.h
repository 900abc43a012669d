#pragma once
// The run's journal: a file service that makes everything one run changes
// visible at once. While a journal is open, the first append to a file
// records the file's length in the journal, a whole-file rewrite (as
// replaceFile makes it) is kept as a staged file beside its target together
// with what the target was when staged, and a removal is only recorded; reads
// of the target see the staged content (or no file). The commit checks every
// target, appends the list of renames and removals with its checksum, makes
// them and removes the journal. A journal left by a stopped run is finished at
// the next start when its commit record is whole, otherwise undone: appended
// files are cut back to their recorded lengths and staged files removed.
// Without an open journal every call goes straight to the host file system.
// A file written anew during the run (a rewrite's temporary file) is removed
// by an undo.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/flushes_ahead.h"
#include "platform/forwarding_file_system.h"

namespace korvex {

struct JournalContent;  // what a journal file holds
struct CommitEntry;     // one rename of a commit record

// What a staged rewrite's target was when the rewrite was staged: the part of
// it the rewrite was made from (basis; -1 for a rewrite made without it), its
// length (-1: missing), its time of change and a checksum of its bytes before
// the basis.
struct TargetIdentity {
    std::int64_t basis = -1;
    std::int64_t length = -1;
    std::int64_t modified = 0;
    std::string tail;
};

class JournaledFileSystem final : public ForwardingFileSystem {
public:
    explicit JournaledFileSystem(FileSystem& host) : ForwardingFileSystem(host) {}

    enum class Recovery { none, finished, undone, removed };
    // Deals with a journal that a stopped run left at path: none when there
    // is none, finished or undone, or removed when it recorded no change.
    Recovery recover(std::string_view path);
    // Opens a new journal at path, naming the run that writes it; it is on
    // disk before this returns. Appends to files of the given names
    // (KORVEX.LOG) are not recorded.
    void begin(std::string_view path, std::vector<std::string> unrecordedNames, std::string_view runId = {});
    // Makes every staged rewrite and removal visible and removes the journal.
    // When a target changed in a way that cannot be carried over, or the
    // commit record cannot be written, the run's changes are undone and the
    // failure says why. A failure after the commit record leaves the journal
    // for the next start to finish (committedInPart).
    void commit();
    bool committedInPart() const { return committedInPart_; }
    // Undoes the open journal's changes and removes it, quietly; what cannot
    // be undone now stays for the next start.
    void rollBack() noexcept;
    bool isOpen() const { return !journal_.empty(); }
    // The run named by the header of the journal at path, or empty.
    std::string runOf(std::string_view path);

    // Where the rewrite of a target is staged.
    static std::string stagedPath(std::string_view hostTarget);

    std::unique_ptr<InFile> openRead(std::string_view path) override;
    std::unique_ptr<OutFile> openWrite(std::string_view path) override;
    std::unique_ptr<OutFile> openAppend(std::string_view path) override;
    std::vector<std::string> find(std::string_view pattern) override;
    std::int64_t length(std::string_view path) override;
    void renameOver(std::string_view from, std::string_view to) override;
    void replaceWith(std::string_view from, std::string_view to, std::int64_t basis) override;
    void remove(std::string_view path) override;
    void syncDirectory(std::string_view path) override;
    void changeDirectory(std::string_view path) override;
    void forceAhead(std::string_view path) override;

private:
    struct Staged {
        std::string target;  // host path
        TargetIdentity identity;
    };
    // The host path of a path, remembered while the journal is open.
    std::string keyOf(std::string_view path);
    // The staging of a target in this run, or none.
    Staged* stagedOf(const std::string& key);
    bool removedInRun(const std::string& key) const { return removed_.contains(key); }
    void stage(const std::string& key, std::int64_t basis);
    // Writes one record; a durable one is forced to disk at once, the others
    // before the next change that must follow them on disk.
    void record(const std::string& body, bool durable);
    void forceRecords();
    void syncFolders(const std::vector<std::string>& hostPaths);
    std::vector<CommitEntry> checkedTargets();
    void finish(const JournalContent& content, const std::string& journal);
    void undo(const JournalContent& content, const std::string& journal);
    void close();

    std::string journal_;  // host path; empty while no journal is open
    std::unique_ptr<OutFile> journalFile_;
    bool unforced_ = false;
    bool committedInPart_ = false;
    std::vector<std::string> unrecordedNames_;
    std::set<std::string> appended_;
    std::map<std::string, std::uint64_t> appendsTo_;  // openings of each appended file
    FlushesAhead ahead_;
    std::set<std::string> written_;
    std::vector<Staged> staged_;  // in order of first staging
    std::set<std::string> removed_;
    std::map<std::string, std::string, std::less<>> keys_;
};

}  // namespace korvex
