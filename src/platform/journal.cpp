#include "platform/journal.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>

#include "platform/bytes.h"
#include "platform/failure.h"
#include "platform/text_files.h"

namespace korvex {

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

namespace {

// The journal is a CR LF text file of records, each line its own checksum,
// a blank and its body: a header naming the run, then one record per change
// as it is about to be made ("A length path": the length of a file before the
// run's first append to it, -1 when it did not exist; "W path": a file
// written anew, the temporary file of a rewrite; "S basis length modified
// tail path": a rewrite of the file staged beside it, with what the target
// was then; "D path": a removal made at the commit), then the commit record:
// "C", one "R basis length modified tail from staged path" per rename, one
// "X path" per removal, and "E checksum" over the record's bodies before it.
constexpr std::string_view header = "KORVEX JOURNAL 2";
constexpr std::string_view stagedSuffix = ".KVJ";
constexpr std::size_t tailBytes = 64;
constexpr std::size_t checksumWidth = 16;

std::string hexOf(std::uint64_t value) {
    static constexpr char hexDigits[] = "0123456789abcdef";
    std::string text(checksumWidth, '0');
    for (int k = 15; k >= 0; --k, value >>= 4) text[static_cast<std::size_t>(k)] = hexDigits[value & 15];
    return text;
}

// FNV-1a over the bytes: a torn or mixed record does not match.
std::string checksumOf(std::string_view bytes) {
    std::uint64_t hash = 14695981039346656037ULL;
    for (char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ULL;
    }
    return hexOf(hash);
}

std::string line(std::string_view body) { return checksumOf(body) + " " + std::string(body) + std::string(crlf); }

// The bodies of the lines whose checksums hold, up to the first that does not.
std::vector<std::string> checkedBodies(const std::string& bytes) {
    std::vector<std::string> bodies;
    for (std::size_t at = 0, end; (end = bytes.find(crlf, at)) != std::string::npos; at = end + crlf.size()) {
        std::string_view text = std::string_view(bytes).substr(at, end - at);
        if (text.size() <= checksumWidth || text[checksumWidth] != ' ') break;
        std::string_view body = text.substr(checksumWidth + 1);
        if (checksumOf(body) != text.substr(0, checksumWidth)) break;
        bodies.emplace_back(body);
    }
    return bodies;
}

std::string folderOf(const std::string& hostPath) {
    std::size_t cut = hostPath.rfind('/');
    if (cut == std::string::npos) return ".";
    return cut == 0 ? "/" : hostPath.substr(0, cut);
}

std::string_view lastComponent(std::string_view path) {
    std::size_t cut = path.find_last_of("\\/");
    return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

// A recovery acts only on the host paths a run records: absolute, without
// "." or ".." parts.
bool ownPath(std::string_view path) {
    if (path.empty() || path.front() != '/' || path.find('\0') != std::string_view::npos) return false;
    for (std::size_t at = 1; at <= path.size();) {
        std::size_t end = std::min(path.find('/', at), path.size());
        std::string_view part = path.substr(at, end - at);
        if (part.empty() || part == "." || part == "..") return false;
        at = end + 1;
    }
    return true;
}

// Reads whole numbers and words off the front of a record body, then the
// rest as a path.
class Fields {
public:
    explicit Fields(std::string_view text) : text_(text) {}
    bool number(std::int64_t& value) {
        std::size_t blank = text_.find(' ');
        if (blank == std::string_view::npos) return false;
        auto [end, error] = std::from_chars(text_.data(), text_.data() + blank, value);
        text_.remove_prefix(blank + 1);
        return error == std::errc() && end == text_.data() - 1;
    }
    bool word(std::string& value) {
        std::size_t blank = text_.find(' ');
        if (blank == std::string_view::npos) return false;
        value = text_.substr(0, blank);
        text_.remove_prefix(blank + 1);
        return true;
    }
    std::optional<std::string> path() const {
        if (!ownPath(text_)) return std::nullopt;
        return std::string(text_);
    }

private:
    std::string_view text_;
};

std::string identityFields(const TargetIdentity& identity) {
    return std::to_string(identity.basis) + " " + std::to_string(identity.length) + " " +
           std::to_string(identity.modified) + " " + (identity.tail.empty() ? "-" : identity.tail);
}

bool readIdentity(Fields& fields, TargetIdentity& identity) {
    if (!fields.number(identity.basis) || !fields.number(identity.length) || !fields.number(identity.modified) ||
        !fields.word(identity.tail)) {
        return false;
    }
    if (identity.tail == "-") identity.tail.clear();
    return true;
}

std::string renameBody(const CommitEntry& entry) {
    return "R " + identityFields(entry.identity) + " " + std::to_string(entry.from) + " " +
           std::to_string(entry.stagedLength) + " " + entry.target;
}

std::optional<CommitEntry> renameOf(std::string_view body) {
    Fields fields(body.substr(2));
    CommitEntry entry;
    if (!readIdentity(fields, entry.identity) || !fields.number(entry.from) || !fields.number(entry.stagedLength)) {
        return std::nullopt;
    }
    auto path = fields.path();
    if (!path) return std::nullopt;
    entry.target = *path;
    return entry;
}

std::vector<std::string> commitBodies(const std::vector<CommitEntry>& entries, const std::vector<std::string>& removals) {
    std::vector<std::string> bodies = {"C"};
    for (const CommitEntry& entry : entries) bodies.push_back(renameBody(entry));
    for (const std::string& removal : removals) bodies.push_back("X " + removal);
    return bodies;
}

std::string checkBody(const std::vector<std::string>& bodies) {
    std::string joined;
    for (const std::string& body : bodies) joined += body + std::string(crlf);
    return "E " + checksumOf(joined);
}

std::string commitRecord(const std::vector<CommitEntry>& entries, const std::vector<std::string>& removals) {
    std::vector<std::string> bodies = commitBodies(entries, removals);
    std::string bytes;
    for (const std::string& body : bodies) bytes += line(body);
    return bytes + line(checkBody(bodies));
}

// The commit record that starts at body start, when it is whole.
void readCommit(const std::vector<std::string>& bodies, std::size_t start, JournalContent& content) {
    std::vector<CommitEntry> entries;
    std::vector<std::string> removals;
    std::size_t k = start + 1;
    for (; k < bodies.size() && bodies[k].rfind("R ", 0) == 0; ++k) {
        auto entry = renameOf(bodies[k]);
        if (!entry) return;
        entries.push_back(*entry);
    }
    for (; k < bodies.size() && bodies[k].rfind("X ", 0) == 0; ++k) {
        auto path = Fields(std::string_view(bodies[k]).substr(2)).path();
        if (!path) return;
        removals.push_back(*path);
    }
    if (k < bodies.size() && bodies[k] == checkBody(commitBodies(entries, removals))) {
        content.commit = std::move(entries);
        content.removals = std::move(removals);
    }
}

void readChange(const std::string& body, JournalContent& content) {
    Fields fields(std::string_view(body).substr(2));
    std::int64_t length = 0;
    TargetIdentity identity;
    std::optional<std::string> path;
    switch (body[0]) {
        case 'A':
            if (fields.number(length) && (path = fields.path())) content.appends.push_back({length, *path});
            break;
        case 'W':
            if ((path = fields.path())) content.written.push_back(*path);
            break;
        case 'S':
            if (readIdentity(fields, identity) && (path = fields.path())) content.staged.push_back(*path);
            break;
        default:
            break;
    }
}

JournalContent parse(const std::string& bytes) {
    JournalContent content;
    std::vector<std::string> bodies = checkedBodies(bytes);
    if (bodies.empty() || bodies[0].rfind(header, 0) != 0) return content;
    content.run = bodies[0].substr(std::min(bodies[0].size(), header.size() + 1));
    for (std::size_t k = 1; k < bodies.size(); ++k) {
        const std::string& body = bodies[k];
        if (body == "C") {
            readCommit(bodies, k, content);
            break;
        }
        if (body.size() > 2 && body[1] == ' ') readChange(body, content);
    }
    return content;
}

// A rewrite's temporary file is forced to disk at the commit, with every
// other staged file, rather than at each rewrite; the host starts writing it
// out at once, so that the commit mostly finds it there.
class DeferredOutFile final : public OutFile {
public:
    explicit DeferredOutFile(std::unique_ptr<OutFile> file) : file_(std::move(file)) {}
    void write(std::string_view bytes) override { file_->write(bytes); }
    void flush() override { file_->flush(); }
    void flushToDisk() override {
        file_->flush();
        file_->startFlushToDisk();
    }

private:
    std::unique_ptr<OutFile> file_;
};

std::string tailBefore(FileSystem& host, const std::string& path, std::int64_t end) {
    std::int64_t start = std::max<std::int64_t>(end - static_cast<std::int64_t>(tailBytes), 0);
    auto file = host.openRead(path);
    return checksumOf(file->readAt(start, static_cast<std::size_t>(end - start)));
}

TargetIdentity identityOf(FileSystem& host, const std::string& target, std::int64_t basis) {
    TargetIdentity identity;
    identity.basis = basis;
    if (!host.exists(target) || host.directoryExists(target)) return identity;
    identity.length = host.length(target);
    identity.modified = host.modificationTime(target);
    identity.tail = tailBefore(host, target, basis >= 0 ? std::min(basis, identity.length) : identity.length);
    return identity;
}

// Whether the target is still what the staged rewrite was made from: a
// rewrite made from its first bytes holds while those bytes stand (what was
// appended after them is carried over), any other while the target is as
// it was.
bool stillTheBasis(FileSystem& host, const std::string& target, const TargetIdentity& identity) {
    TargetIdentity now = identityOf(host, target, identity.basis);
    if (identity.basis < 0 || identity.length < 0) {
        return now.length == identity.length && now.modified == identity.modified && now.tail == identity.tail;
    }
    return now.length >= identity.basis && now.tail == identity.tail;
}

// The staged content of one rename gets what its target gained past the
// point it reaches: appended by the BBS since the rewrite was made. Returns
// how far into the target it reaches now.
std::int64_t carryOver(FileSystem& host, InFile& target, std::int64_t from, const std::string& staged) {
    if (target.size() <= from) return from;
    return appendRest(host, target, from, staged);
}

// One rename of a whole commit record, made once: a staged file that is gone
// was renamed before. A target that changed otherwise than by appends since
// the check keeps its content; the staged copy goes.
void finishRename(FileSystem& host, const CommitEntry& entry) {
    std::string staged = JournaledFileSystem::stagedPath(entry.target);
    if (!host.exists(staged)) return;
    if (!stillTheBasis(host, entry.target, entry.identity)) {
        host.discard(staged);
        return;
    }
    if (entry.from < 0 || !host.exists(entry.target)) {
        host.renameOver(staged, entry.target);
        return;
    }
    auto old = host.openRead(entry.target);
    std::int64_t reached = entry.from + (host.length(staged) - entry.stagedLength);
    reached = carryOver(host, *old, reached, staged);
    host.renameOver(staged, entry.target);
    // A writer that opened the old file before the rename wrote to it.
    if (old->size() > reached) appendRest(host, *old, reached, entry.target);
}

}  // namespace

std::string JournaledFileSystem::stagedPath(std::string_view hostTarget) {
    return std::string(hostTarget) + std::string(stagedSuffix);
}

void JournaledFileSystem::syncFolders(const std::vector<std::string>& hostPaths) {
    std::set<std::string> folders;
    for (const std::string& path : hostPaths) folders.insert(folderOf(path));
    for (const std::string& folder : folders) host_.syncDirectory(folder);
}

void JournaledFileSystem::close() {
    journal_.clear();
    journalFile_.reset();
    unforced_ = false;
    keys_.clear();
    appended_.clear();
    written_.clear();
    staged_.clear();
    removed_.clear();
}

void JournaledFileSystem::record(const std::string& body, bool durable) {
    journalFile_->write(line(body));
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
        finishRename(host_, entry);
        targets.push_back(entry.target);
    }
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
        if (length < 0) {
            host_.discard(path);
        } else if (host_.exists(path) && host_.length(path) > length) {
            host_.truncate(path, length);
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
    return parse(file->readAt(0, static_cast<std::size_t>(file->size()))).run;
}

JournaledFileSystem::Recovery JournaledFileSystem::recover(std::string_view path) {
    if (!host_.exists(path)) return Recovery::none;
    std::string journal = host_.hostPath(path);
    auto file = host_.openRead(journal);
    JournalContent content = parse(file->readAt(0, static_cast<std::size_t>(file->size())));
    file.reset();
    if (content.commit) {
        finish(content, journal);
        return Recovery::finished;
    }
    bool changed = !content.appends.empty() || !content.written.empty() || !content.staged.empty();
    undo(content, journal);
    return changed ? Recovery::undone : Recovery::removed;
}

void JournaledFileSystem::begin(std::string_view path, std::vector<std::string> unrecordedNames,
                                std::string_view runId) {
    std::string journal = host_.hostPath(path);
    close();
    journalFile_ = host_.openWrite(journal);
    journal_ = journal;
    unrecordedNames_ = std::move(unrecordedNames);
    std::string first(header);
    if (!runId.empty()) first += " " + std::string(runId);
    try {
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
        if (staged.identity.basis >= 0 && staged.identity.length >= 0 && host_.exists(target)) {
            auto old = host_.openRead(target);
            entry.from = carryOver(host_, *old, staged.identity.basis, stagedPath(target));
        }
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
        for (const std::string& file : named) {
            if (host_.exists(file)) host_.openAppend(file)->flushToDisk();
        }
        // The folders of the staged files and of appended files the run
        // created, so that their names survive a power loss.
        syncFolders(named);
        journalFile_->write(commitRecord(*content.commit, content.removals));
        journalFile_->flushToDisk();
    } catch (const Failure&) {
        rollBack();
        throw;
    }
    close();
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
    if (written_.insert(key).second) record("W " + key, false);
    return std::make_unique<DeferredOutFile>(host_.openWrite(path));
}

// An append to a staged file goes to its staged content; one to a file the
// run removed starts a staged content of its own.
std::unique_ptr<OutFile> JournaledFileSystem::openAppend(std::string_view path) {
    if (!isOpen()) return host_.openAppend(path);
    std::string key = keyOf(path);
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
        record("A " + std::to_string(length) + " " + key, true);
        appended_.insert(key);
    }
    return host_.openAppend(path);
}

std::vector<std::string> JournaledFileSystem::find(std::string_view pattern) {
    std::vector<std::string> names = host_.find(pattern);
    if (!isOpen()) return names;
    std::erase_if(names, [](const std::string& name) { return name.ends_with(stagedSuffix); });
    std::string_view name = lastComponent(pattern);
    std::string folder(pattern.substr(0, pattern.size() - name.size()));
    if (!removed_.empty()) {
        std::erase_if(names, [&](const std::string& found) { return removedInRun(keyOf(folder + found)); });
    }
    bool plainName = name.find_first_of("*?") == std::string_view::npos;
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
    removed_.erase(target);
    bool known = stagedOf(target) != nullptr;
    if (!known) stage(target, basis);
    try {
        host_.renameOver(from, stagedPath(target));
    } catch (const Failure&) {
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
