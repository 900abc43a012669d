/*
 * Makes the file changes of one run take effect together or not at all. After begin, an append
 * goes into its file once the old length is recorded, a replacement is staged beside its target,
 * and a removal is only noted. The commit forces the data to disk and then writes one commit
 * record: a journal that holds it is finished, one without it is undone, and recover makes that
 * choice for a run that was broken off. While no journal is open, the file calls pass straight to
 * the host.
 */
#include "platform/journal.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>

#include "platform/bytes.h"
#include "platform/dos_path.h"
#include "platform/failure.h"
#include "platform/journal_records.h"
#include "platform/staged_rename.h"

namespace korvex {
namespace {

// The journal keeps targets, not staged names, and recovery rebuilds the staged name from this
// suffix; with another suffix it would miss the files an unfinished run left.
constexpr std::string_view stagedSuffix = ".KVJ";

// "/a/b" gives "/a", "/b" gives "/" and "b" gives ".".
std::string folderOf(const std::string& hostPath) {
    std::size_t cut = hostPath.rfind('/');
    if (cut == std::string::npos) return ".";
    return cut == 0 ? "/" : hostPath.substr(0, cut);
}

// A rewrite's temporary file is forced to disk at the commit, with every
// other staged file, rather than at each rewrite; the host starts writing it
// out at once, so that the commit mostly finds it there.
class DeferredOutFile final : public OutFile {
public:
    explicit DeferredOutFile(std::unique_ptr<OutFile> file) : file_(std::move(file)) {}
    void write(std::string_view bytes) override { file_->write(bytes); }
    void flush() override { file_->flush(); }
    // This returns before the data is sure to be on disk. The guarantee comes from the commit,
    // which opens the staged file again and forces it.
    void flushToDisk() override {
        file_->flush();
        file_->startFlushToDisk();
    }

private:
    std::unique_ptr<OutFile> file_;
};

}  // namespace

// The staged file sits in its target's folder, so the rename at the commit stays on one file
// system.
std::string JournaledFileSystem::stagedPath(std::string_view hostTarget) {
    return std::string(hostTarget) + std::string(stagedSuffix);
}

void JournaledFileSystem::syncFolders(const std::vector<std::string>& hostPaths) {
    std::set<std::string> folders;
    for (const std::string& path : hostPaths) folders.insert(folderOf(path));
    for (const std::string& folder : folders) host_.syncDirectory(folder);
}

// Forgets the run's state but leaves its files and the journal on disk. It clears journal_, so
// commit and rollBack copy that path first.
void JournaledFileSystem::close() {
    ahead_.clear();
    appendsTo_.clear();
    journal_.clear();
    journalFile_.reset();
    unforced_ = false;
    keys_.clear();
    appended_.clear();
    written_.clear();
    staged_.clear();
    removed_.clear();
}

// The flush hands the record to the host, so that it outlives this process; only a durable record
// is also forced to disk before the call returns. The others wait for the next force, which covers
// every record written so far.
void JournaledFileSystem::record(const std::string& body, bool durable) {
    journalFile_->write(journalLine(body));
    journalFile_->flush();
    unforced_ = true;
    if (durable) forceRecords();
}

void JournaledFileSystem::forceRecords() {
    if (!unforced_) return;
#ifndef KORVEX_BENCH_NO_JOURNAL_FLUSH
    journalFile_->flushToDisk();
#endif
    unforced_ = false;
}

// The renames of a whole commit record, then its removals; each is made
// once, so finishing an already finished record again changes nothing. The
// journal goes last.
void JournaledFileSystem::finish(const JournalContent& content, const std::string& journal) {
    std::vector<std::string> targets;
    for (const CommitEntry& entry : *content.commit) {
        finishRename(host_, entry, stagedPath(entry.target));
        targets.push_back(entry.target);
    }
    // The renames must be on disk before the journal goes, or a power loss could leave old files
    // and no record to finish from.
    syncFolders(targets);
    for (const std::string& removal : content.removals) {
        if (host_.exists(removal)) host_.remove(removal);
    }
    syncFolders(content.removals);
    host_.remove(journal);
    syncFolders({journal});
}

// Cuts every appended file back and removes every written and staged file;
// the journal goes last, so that an undo that stops half-way is done again.
void JournaledFileSystem::undo(const JournalContent& content, const std::string& journal) {
    std::vector<std::string> touched;
    for (const auto& [length, path] : content.appends) {
        touched.push_back(path);
        // A negative length means that the file did not exist before the run, so it is removed
        // whole.
        if (length < 0) {
            host_.discard(path);
        } else if (host_.exists(path) && host_.length(path) > length) {
            // With 100 recorded and 140 bytes there now, the file is cut to 100; one already at
            // 100 or shorter is left alone, so a repeated undo does no harm.
            host_.truncate(path, length);
            // Opened only to force the new length to disk.
            host_.openAppend(path)->flushToDisk();
        }
    }
    for (const std::string& temporary : content.written) {
        touched.push_back(temporary);
        host_.discard(temporary);
    }
    for (const std::string& target : content.staged) {
        touched.push_back(target);
        host_.discard(stagedPath(target));
    }
    syncFolders(touched);
    host_.remove(journal);
    syncFolders({journal});
}

std::string JournaledFileSystem::runOf(std::string_view path) {
    if (!host_.exists(path)) return {};
    auto file = host_.openRead(path);
    return parseJournal(file->readAt(0, static_cast<std::size_t>(file->size()))).run;
}

JournaledFileSystem::Recovery JournaledFileSystem::recover(std::string_view path) {
    if (!host_.exists(path)) return Recovery::none;
    std::string journal = host_.hostPath(path);
    auto file = host_.openRead(journal);
    JournalContent content = parseJournal(file->readAt(0, static_cast<std::size_t>(file->size())));
    // Closed before finish or undo removes the journal.
    file.reset();
    if (content.commit) {
        finish(content, journal);
        return Recovery::finished;
    }
    // Noted removals do not count: they are made only after a commit record, so there is nothing
    // to undo for them.
    bool changed = !content.appends.empty() || !content.written.empty() || !content.staged.empty();
    undo(content, journal);
    return changed ? Recovery::undone : Recovery::removed;
}

void JournaledFileSystem::begin(std::string_view path, std::vector<std::string> unrecordedNames,
                                std::string_view runId) {
    std::string journal = host_.hostPath(path);
    close();
    // The open empties any journal already at this path, so recover has to deal with that one
    // before begin is called.
    journalFile_ = host_.openWrite(journal);
    journal_ = journal;
    unrecordedNames_ = std::move(unrecordedNames);
    std::string first(journalHeader);
    if (!runId.empty()) first += " " + std::string(runId);
    try {
        // The header and the journal's name in its folder are both forced before the run changes
        // anything, so that a later start can find the journal.
        record(first, true);
        host_.syncDirectory(folderOf(journal));
    } catch (const Failure&) {
        close();
        throw;
    }
}

// Every staged target is checked and gets what was appended to it since its
// rewrite was made; a target that cannot take its rename is a failure.
std::vector<CommitEntry> JournaledFileSystem::checkedTargets() {
    std::vector<CommitEntry> entries;
    for (const Staged& staged : staged_) {
        const std::string& target = staged.target;
        if (host_.directoryExists(target)) fail(situation::pathFileAccessError, target + " is a folder");
        if (!stillTheBasis(host_, target, staged.identity)) {
            fail(situation::pathFileAccessError, target + " was changed by another program during the run");
        }
        CommitEntry entry{target, staged.identity};
        // A basis of -1, as renameOver passes, means that the new content stands alone and nothing
        // is carried over from the target.
        if (staged.identity.basis >= 0 && staged.identity.length >= 0 && host_.exists(target)) {
            auto old = host_.openRead(target);
            entry.from = carryOver(host_, *old, staged.identity.basis, stagedPath(target));
        }
        // Measured after the carry-over, so that it includes the bytes added there.
        entry.stagedLength = host_.length(stagedPath(target));
        entries.push_back(entry);
    }
    for (const std::string& removal : removed_) {
        if (host_.directoryExists(removal)) fail(situation::pathFileAccessError, removal + " is a folder");
    }
    return entries;
}

void JournaledFileSystem::commit() {
    if (!isOpen()) return;
    std::string journal = journal_;
    // Nothing was recorded that needs finishing or undoing, so only the journal is removed.
    if (appended_.empty() && written_.empty() && staged_.empty() && removed_.empty()) {
        close();
        host_.remove(journal);
        return;
    }
    JournalContent content;
    try {
        content.commit = checkedTargets();
        content.removals.assign(removed_.begin(), removed_.end());
        forceRecords();
        std::vector<std::string> named(appended_.begin(), appended_.end());
        for (const Staged& staged : staged_) named.push_back(stagedPath(staged.target));
        std::map<std::string, std::uint64_t> forced = ahead_.finished();
        for (const std::string& file : named) {
            auto ahead = forced.find(file);
            // The counts are opens for append. If the file was forced ahead at count 7 and is
            // still at 7, it is skipped; at 8 it was opened again since and is forced once more.
            if (ahead != forced.end() && ahead->second == appendsTo_[file]) continue;
            // The check matters because an open for append would create a missing file.
            if (host_.exists(file)) host_.openAppend(file)->flushToDisk();
        }
        // The folders of the staged files and of appended files the run
        // created, so that their names survive a power loss.
        syncFolders(named);
        journalFile_->write(commitRecord(*content.commit, content.removals));
        // The turning point: everything the record names was forced above, so once it is on disk
        // the run can be finished from the journal alone. Until then a failure rolls back.
        journalFile_->flushToDisk();
    } catch (const Failure&) {
        rollBack();
        throw;
    }
    close();
    // The flag stays set if finish throws. The journal is then still there unless its own removal
    // was already made, and recover can take the work up again.
    committedInPart_ = true;
    finish(content, journal);
    committedInPart_ = false;
}

void JournaledFileSystem::rollBack() noexcept {
    if (!isOpen()) return;
    std::string journal = journal_;
    close();
    try {
        recover(journal);
    } catch (const Failure&) {
        // What is left is undone at the next start.
    }
}

// The host path serves as the key, so that different spellings of one file meet in the same entry.
// Kept keys depend on the current directory, and changeDirectory drops them.
std::string JournaledFileSystem::keyOf(std::string_view path) {
    auto known = keys_.find(path);
    if (known != keys_.end()) return known->second;
    std::string key = host_.hostPath(path);
    keys_.emplace(std::string(path), key);
    return key;
}

void JournaledFileSystem::changeDirectory(std::string_view path) {
    keys_.clear();
    host_.changeDirectory(path);
}

// The pointer is good only until staged_ next grows or shrinks.
JournaledFileSystem::Staged* JournaledFileSystem::stagedOf(const std::string& key) {
    auto found = std::find_if(staged_.begin(), staged_.end(), [&](const Staged& s) { return s.target == key; });
    return found == staged_.end() ? nullptr : &*found;
}

// Reads of a removed file find none.
std::unique_ptr<InFile> JournaledFileSystem::openRead(std::string_view path) {
    if (!isOpen() || (staged_.empty() && removed_.empty())) return host_.openRead(path);
    std::string key = keyOf(path);
    if (removedInRun(key)) fail(situation::fileNotFound, key);
    return host_.openRead(stagedOf(key) != nullptr ? stagedPath(key) : std::string(path));
}

std::unique_ptr<OutFile> JournaledFileSystem::openWrite(std::string_view path) {
    if (!isOpen()) return host_.openWrite(path);
    std::string key = keyOf(path);
    // Recorded before the file is opened, and once for each file. An undo deletes the file whole
    // and does not bring back earlier content.
    if (written_.insert(key).second) record("W " + key, false);
    return std::make_unique<DeferredOutFile>(host_.openWrite(path));
}

// An append to a staged file goes to its staged content; one to a file the
// run removed starts a staged content of its own.
std::unique_ptr<OutFile> JournaledFileSystem::openAppend(std::string_view path) {
    if (!isOpen()) return host_.openAppend(path);
    std::string key = keyOf(path);
    // The removal is withdrawn and an empty staged file takes its place, so the appended text does
    // not follow the old content; at the commit it replaces the old file.
    if (removedInRun(key)) {
        removed_.erase(key);
        stage(key, -1);
        host_.openWrite(stagedPath(key))->flush();
    }
    if (stagedOf(key) != nullptr) return host_.openAppend(stagedPath(key));
    bool unrecorded = std::any_of(unrecordedNames_.begin(), unrecordedNames_.end(),
                                  [&](const std::string& other) { return equalFolded(other, lastComponent(key)); });
    if (!unrecorded && !appended_.contains(key)) {
        std::int64_t length = host_.exists(key) ? host_.length(key) : -1;
        // Forced before the first append, because the file is changed in place and could not be
        // cut back without its old length. A file of 100 bytes gives "A 100 " and its path, a new
        // one -1. Later appends add no record, as their length would include the run's own bytes.
        record("A " + std::to_string(length) + " " + key, true);
        appended_.insert(key);
    }
    if (!unrecorded) ++appendsTo_[key];
    return host_.openAppend(path);
}

void JournaledFileSystem::forceAhead(std::string_view path) {
    if (!isOpen()) return;
    std::string key = keyOf(path);
    if (!appended_.contains(key)) return;
    try {
        // Opened through host_, so the append count does not rise; the count handed to ahead_ is
        // what the commit compares.
        auto file = host_.openAppend(path);
        if (file->forcesAlone()) ahead_.start(key, appendsTo_[key], std::move(file));
    } catch (const Failure&) {
        // The commit forces the file, and reports what fails.
    }
}

std::vector<std::string> JournaledFileSystem::find(std::string_view pattern) {
    std::vector<std::string> names = host_.find(pattern);
    if (!isOpen()) return names;
    std::erase_if(names, [](const std::string& name) { return name.ends_with(stagedSuffix); });
    std::string_view name = lastComponent(pattern);
    std::string folder(pattern.substr(0, pattern.size() - name.size()));
    if (!removed_.empty()) {
        // The names found carry no folder, so the pattern's folder part is put back to get the
        // key.
        std::erase_if(names, [&](const std::string& found) { return removedInRun(keyOf(folder + found)); });
    }
    bool plainName = name.find_first_of("*?") == std::string_view::npos;
    // A staged target may not exist on the host before the commit, yet the run has to find it by
    // its name.
    if (names.empty() && plainName && !staged_.empty() && stagedOf(keyOf(pattern)) != nullptr) {
        names.emplace_back(name);
    }
    return names;
}

std::int64_t JournaledFileSystem::length(std::string_view path) {
    if (!isOpen() || (staged_.empty() && removed_.empty())) return host_.length(path);
    std::string key = keyOf(path);
    if (removedInRun(key)) fail(situation::fileNotFound, key);
    return host_.length(stagedOf(key) != nullptr ? stagedPath(key) : std::string(path));
}

// The journal names the staged file, with what its target is now, before the
// staged file exists; reads go to it only once it does.
void JournaledFileSystem::stage(const std::string& key, std::int64_t basis) {
    // The identity from the first staging stands, so the commit still compares the target with
    // what was there then.
    if (stagedOf(key) != nullptr) return;
    TargetIdentity identity = identityOf(host_, key, basis);
    record("S " + identityFields(identity) + " " + key, false);
    staged_.push_back({key, identity});
}

void JournaledFileSystem::renameOver(std::string_view from, std::string_view to) {
    if (!isOpen()) {
        host_.renameOver(from, to);
        return;
    }
    replaceWith(from, to, -1);
}

void JournaledFileSystem::replaceWith(std::string_view from, std::string_view to, std::int64_t basis) {
    if (!isOpen()) {
        host_.replaceWith(from, to, basis);
        return;
    }
    std::string target = keyOf(to);
    // finish makes its removals after its renames, so a removal left here would delete the new
    // file.
    removed_.erase(target);
    bool known = stagedOf(target) != nullptr;
    if (!known) stage(target, basis);
    try {
        host_.renameOver(from, stagedPath(target));
    } catch (const Failure&) {
        // The entry just added is the last one. Its record stays in the journal, where an undo
        // discards a staged file that may not be there.
        if (!known) staged_.pop_back();
        throw;
    }
}

// A removal is made at the commit; the run sees the file gone at once.
void JournaledFileSystem::remove(std::string_view path) {
    if (!isOpen()) {
        host_.remove(path);
        return;
    }
    std::string key = keyOf(path);
    if (Staged* staged = stagedOf(key)) {
        host_.discard(stagedPath(key));
        staged_.erase(staged_.begin() + (staged - staged_.data()));
        // The target existed only as staged content, so no removal is left for the commit.
        if (!host_.exists(key)) return;
    }
    if (removedInRun(key) || !host_.exists(key)) fail(situation::fileNotFound, key);
    if (host_.directoryExists(key)) fail(situation::pathFileAccessError, key);
    record("D " + key, false);
    removed_.insert(key);
}

// The commit syncs the folders of everything the run staged.
void JournaledFileSystem::syncDirectory(std::string_view path) {
    if (!isOpen()) host_.syncDirectory(path);
}

}  // namespace korvex
