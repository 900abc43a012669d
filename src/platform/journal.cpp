#include "platform/journal.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>

#include "platform/bytes.h"
#include "platform/failure.h"

namespace korvex {

struct RecordedAppend {
    std::int64_t length;
    std::string path;
};

// What a journal on disk holds; only whole lines count.
struct JournalContent {
    std::vector<RecordedAppend> appends;
    std::vector<std::string> written;
    std::vector<std::string> staged;
    std::optional<std::vector<std::string>> commit;  // a whole commit record
};

namespace {

// The journal is a CR LF text file: a header line, then one line per change
// as it is about to be made ("A length path": the length of a file before the
// run's first append to it, -1 when it did not exist; "W path": a file
// written anew, the temporary file of a rewrite; "S path": a rewrite of the
// file staged beside it), then the commit record: "C", one "R path" per
// rename, and "E checksum" over the record's lines before it.
constexpr std::string_view header = "KORVEX JOURNAL 1";
constexpr std::string_view stagedSuffix = ".KVJ";

std::string hexOf(std::uint64_t value) {
    static constexpr char hexDigits[] = "0123456789abcdef";
    std::string text(16, '0');
    for (int k = 15; k >= 0; --k, value >>= 4) text[static_cast<std::size_t>(k)] = hexDigits[value & 15];
    return text;
}

// FNV-1a over the record's bytes: a torn or mixed record does not match.
std::string checksumOf(std::string_view bytes) {
    std::uint64_t hash = 14695981039346656037ULL;
    for (char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ULL;
    }
    return hexOf(hash);
}

std::string recordBody(const std::vector<std::string>& targets) {
    std::string body = "C" + std::string(crlf);
    for (const std::string& target : targets) body += "R " + target + std::string(crlf);
    return body;
}

std::string checkLine(const std::vector<std::string>& targets) { return "E " + checksumOf(recordBody(targets)); }

std::string commitRecord(const std::vector<std::string>& targets) {
    return recordBody(targets) + checkLine(targets) + std::string(crlf);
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

std::vector<std::string> wholeLines(const std::string& bytes) {
    std::vector<std::string> lines;
    for (std::size_t at = 0, end; (end = bytes.find(crlf, at)) != std::string::npos; at = end + crlf.size()) {
        lines.push_back(bytes.substr(at, end - at));
    }
    return lines;
}

std::optional<RecordedAppend> appendOf(const std::string& line) {
    std::size_t blank = line.find(' ', 2);
    if (blank == std::string::npos) return std::nullopt;
    RecordedAppend append{0, line.substr(blank + 1)};
    auto [end, error] = std::from_chars(line.data() + 2, line.data() + blank, append.length);
    if (error != std::errc() || end != line.data() + blank) return std::nullopt;
    return append;
}

// The renames of the commit record that starts at line start, when the
// record is whole.
std::optional<std::vector<std::string>> commitFrom(const std::vector<std::string>& lines, std::size_t start) {
    std::vector<std::string> targets;
    std::size_t k = start + 1;
    for (; k < lines.size() && lines[k].rfind("R ", 0) == 0; ++k) targets.push_back(lines[k].substr(2));
    if (k < lines.size() && lines[k] == checkLine(targets)) return targets;
    return std::nullopt;
}

JournalContent parse(const std::string& bytes) {
    JournalContent content;
    std::vector<std::string> lines = wholeLines(bytes);
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const std::string& line = lines[k];
        if (line.rfind("A ", 0) == 0) {
            if (auto append = appendOf(line)) content.appends.push_back(*append);
        } else if (line.rfind("W ", 0) == 0) {
            content.written.push_back(line.substr(2));
        } else if (line.rfind("S ", 0) == 0) {
            content.staged.push_back(line.substr(2));
        } else if (line == "C") {
            content.commit = commitFrom(lines, k);
            break;
        }
    }
    return content;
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
    keys_.clear();
    appended_.clear();
    written_.clear();
    staged_.clear();
}

void JournaledFileSystem::record(const std::string& line) {
    auto file = host_.openAppend(journal_);
    file->write(line + std::string(crlf));
    file->flushToDisk();
}

// The renames of a whole commit record; each is made once, so finishing an
// already finished record again changes nothing. The journal goes last.
void JournaledFileSystem::finish(const std::vector<std::string>& targets, const std::string& journal) {
    for (const std::string& target : targets) {
        std::string staged = stagedPath(target);
        if (host_.exists(staged)) host_.renameOver(staged, target);
    }
    syncFolders(targets);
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

JournaledFileSystem::Recovery JournaledFileSystem::recover(std::string_view path) {
    if (!host_.exists(path)) return Recovery::none;
    std::string journal = host_.hostPath(path);
    auto file = host_.openRead(journal);
    JournalContent content = parse(file->readAt(0, static_cast<std::size_t>(file->size())));
    file.reset();
    if (content.commit) {
        finish(*content.commit, journal);
        return Recovery::finished;
    }
    bool changed = !content.appends.empty() || !content.written.empty() || !content.staged.empty();
    undo(content, journal);
    return changed ? Recovery::undone : Recovery::removed;
}

void JournaledFileSystem::begin(std::string_view path, std::vector<std::string> unrecordedNames) {
    std::string journal = host_.hostPath(path);
    {
        auto file = host_.openWrite(journal);
        file->write(std::string(header) + std::string(crlf));
        file->flushToDisk();
    }
    host_.syncDirectory(folderOf(journal));
    close();
    journal_ = journal;
    unrecordedNames_ = std::move(unrecordedNames);
}

void JournaledFileSystem::commit() {
    if (!isOpen()) return;
    std::string journal = journal_;
    std::vector<std::string> targets = staged_;
    if (appended_.empty() && written_.empty() && targets.empty()) {
        close();
        host_.remove(journal);
        return;
    }
    try {
        for (const std::string& appended : appended_) {
            if (host_.exists(appended)) host_.openAppend(appended)->flushToDisk();
        }
        // The folders of the staged files and of appended files the run
        // created, so that their names survive a power loss.
        std::vector<std::string> named(appended_.begin(), appended_.end());
        for (const std::string& target : targets) named.push_back(stagedPath(target));
        syncFolders(named);
        auto file = host_.openAppend(journal);
        file->write(commitRecord(targets));
        file->flushToDisk();
    } catch (const Failure&) {
        rollBack();
        throw;
    }
    close();
    finish(targets, journal);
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

std::string JournaledFileSystem::stagedTarget(std::string_view path) {
    if (staged_.empty()) return {};
    std::string key = keyOf(path);
    return std::find(staged_.begin(), staged_.end(), key) != staged_.end() ? key : std::string();
}

std::unique_ptr<InFile> JournaledFileSystem::openRead(std::string_view path) {
    std::string target = stagedTarget(path);
    return host_.openRead(target.empty() ? std::string(path) : stagedPath(target));
}

std::unique_ptr<OutFile> JournaledFileSystem::openWrite(std::string_view path) {
    if (isOpen()) {
        std::string key = keyOf(path);
        if (written_.insert(key).second) record("W " + key);
    }
    return host_.openWrite(path);
}

std::unique_ptr<OutFile> JournaledFileSystem::openAppend(std::string_view path) {
    if (isOpen()) {
        std::string key = keyOf(path);
        std::string_view name = lastComponent(key);
        bool unrecorded = std::any_of(unrecordedNames_.begin(), unrecordedNames_.end(),
                                      [&](const std::string& other) { return equalFolded(other, name); });
        if (!unrecorded && !appended_.contains(key)) {
            std::int64_t length = host_.exists(key) ? host_.length(key) : -1;
            record("A " + std::to_string(length) + " " + key);
            appended_.insert(key);
        }
    }
    return host_.openAppend(path);
}

std::vector<std::string> JournaledFileSystem::find(std::string_view pattern) {
    std::vector<std::string> names = host_.find(pattern);
    if (!isOpen()) return names;
    std::erase_if(names, [](const std::string& name) { return name.ends_with(stagedSuffix); });
    bool plainName = lastComponent(pattern).find_first_of("*?") == std::string_view::npos;
    if (names.empty() && plainName && !stagedTarget(pattern).empty()) names.emplace_back(lastComponent(pattern));
    return names;
}

std::int64_t JournaledFileSystem::length(std::string_view path) {
    std::string target = stagedTarget(path);
    return host_.length(target.empty() ? std::string(path) : stagedPath(target));
}

void JournaledFileSystem::renameOver(std::string_view from, std::string_view to) {
    if (!isOpen()) {
        host_.renameOver(from, to);
        return;
    }
    // The journal names the staged file before it exists; reads go to it
    // only once it does.
    std::string target = keyOf(to);
    bool known = std::find(staged_.begin(), staged_.end(), target) != staged_.end();
    if (!known) record("S " + target);
    host_.renameOver(from, stagedPath(target));
    if (!known) staged_.push_back(target);
}

void JournaledFileSystem::remove(std::string_view path) {
    std::string target = stagedTarget(path);
    if (!target.empty()) {
        staged_.erase(std::find(staged_.begin(), staged_.end(), target));
        host_.discard(stagedPath(target));
        if (!host_.exists(target)) return;
    }
    host_.remove(path);
}

}  // namespace korvex
