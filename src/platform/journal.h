#pragma once
// The run's journal: a file service that makes everything one run changes
// visible at once. While a journal is open, the first append to a file
// records the file's length in the journal, and a whole-file rewrite
// (renameOver, as replaceFile does it) is kept as a staged file beside its
// target; reads of the target see the staged content. The commit appends the
// list of renames with its checksum, makes the renames and removes the
// journal. A journal left by a stopped run is finished at the next start when
// its commit record is whole, otherwise undone: appended files are cut back
// to their recorded lengths and staged files removed. Without an open journal
// every call goes straight to the host file system. A file written anew
// during the run (a rewrite's temporary file) is removed by an undo.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/forwarding_file_system.h"

namespace korvex {

struct JournalContent;  // what a journal file holds

class JournaledFileSystem final : public ForwardingFileSystem {
public:
    explicit JournaledFileSystem(FileSystem& host) : ForwardingFileSystem(host) {}

    enum class Recovery { none, finished, undone, removed };
    // Deals with a journal that a stopped run left at path: none when there
    // is none, finished or undone, or removed when it recorded no change.
    Recovery recover(std::string_view path);
    // Opens a new journal at path; it is on disk before this returns. Appends
    // to files of the given names (KORVEX.LOG) are not recorded.
    void begin(std::string_view path, std::vector<std::string> unrecordedNames);
    // Makes every staged rewrite visible and removes the journal. When the
    // commit record cannot be written the run's changes are undone.
    void commit();
    // Undoes the open journal's changes and removes it, quietly; what cannot
    // be undone now stays for the next start.
    void rollBack() noexcept;
    bool isOpen() const { return !journal_.empty(); }

    // Where the rewrite of a target is staged.
    static std::string stagedPath(std::string_view hostTarget);

    std::unique_ptr<InFile> openRead(std::string_view path) override;
    std::unique_ptr<OutFile> openWrite(std::string_view path) override;
    std::unique_ptr<OutFile> openAppend(std::string_view path) override;
    std::vector<std::string> find(std::string_view pattern) override;
    std::int64_t length(std::string_view path) override;
    void renameOver(std::string_view from, std::string_view to) override;
    void remove(std::string_view path) override;
    void changeDirectory(std::string_view path) override;

private:
    // The host path of a path, remembered while the journal is open.
    std::string keyOf(std::string_view path);
    // The host path of a target staged in this run, or empty.
    std::string stagedTarget(std::string_view path);
    void record(const std::string& line);
    void syncFolders(const std::vector<std::string>& hostPaths);
    void finish(const std::vector<std::string>& targets, const std::string& journal);
    void undo(const JournalContent& content, const std::string& journal);
    void close();

    std::string journal_;  // host path; empty while no journal is open
    std::vector<std::string> unrecordedNames_;
    std::set<std::string> appended_;
    std::set<std::string> written_;
    std::vector<std::string> staged_;  // host targets, in order of first staging
    std::map<std::string, std::string, std::less<>> keys_;
};

}  // namespace korvex
