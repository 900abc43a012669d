/*
 * Turns changes and commit plans into checksummed lines, and a journal's bytes back into a
 * JournalContent. commitRecord closes its lines with a check body over all of them. parseJournal
 * goes the other way: it takes the bodies whose checksums hold, requires the header first, sorts
 * the change records by their letter and hands over to readCommit at the first "C". Both
 * directions share commitBodies, so a changed field must change in the writer and the reader
 * together.
 */
#include "platform/journal_records.h"

#include <algorithm>
#include <charconv>

#include "platform/bytes.h"

namespace korvex {
namespace {

constexpr std::size_t checksumWidth = 16;

// Fills the digits from the right and keeps leading zeros: 31 gives fourteen zeros and "1f".
// checkedBodies relies on this fixed width to find the blank at index 16.
std::string hexOf(std::uint64_t value) {
    static constexpr char hexDigits[] = "0123456789abcdef";
    std::string text(checksumWidth, '0');
    for (int k = 15; k >= 0; --k, value >>= 4) text[static_cast<std::size_t>(k)] = hexDigits[value & 15];
    return text;
}

}  // namespace

// FNV-1a over the bytes: a torn or mixed record does not match.
std::string checksumOf(std::string_view bytes) {
    std::uint64_t hash = 14695981039346656037ULL;
    for (char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ULL;
    }
    return hexOf(hash);
}

std::string journalLine(std::string_view body) { return checksumOf(body) + " " + std::string(body) + std::string(crlf); }

namespace {

// The bodies of the lines whose checksums hold, up to the first that does not.
std::vector<std::string> checkedBodies(const std::string& bytes) {
    std::vector<std::string> bodies;
    for (std::size_t at = 0, end; (end = bytes.find(crlf, at)) != std::string::npos; at = end + crlf.size()) {
        std::string_view text = std::string_view(bytes).substr(at, end - at);
        // The shortest line that passes has 16 digits, a blank and an empty body. The first bad
        // line ends the reading, and a last line without CR LF is not looked at.
        if (text.size() <= checksumWidth || text[checksumWidth] != ' ') break;
        std::string_view body = text.substr(checksumWidth + 1);
        if (checksumOf(body) != text.substr(0, checksumWidth)) break;
        bodies.emplace_back(body);
    }
    return bodies;
}


// A recovery acts only on the host paths a run records: absolute, without
// "." or ".." parts.
bool ownPath(std::string_view path) {
    if (path.empty() || path.front() != '/' || path.find('\0') != std::string_view::npos) return false;
    // The loop also runs when at equals the size, so a trailing slash yields an empty last part:
    // "/a/" and "/" are refused, "/a/b" passes.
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
        // With the prefix gone, data() - 1 is the blank's address, so the digits must fill the
        // whole field: "12 " is read as 12, "12x " fails.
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
        // The path is everything left, blanks included, which is why it comes last in the bodies
        // that carry one.
        if (!ownPath(text_)) return std::nullopt;
        return std::string(text_);
    }

private:
    std::string_view text_;
};

}  // namespace

std::string identityFields(const TargetIdentity& identity) {
    return std::to_string(identity.basis) + " " + std::to_string(identity.length) + " " +
           std::to_string(identity.modified) + " " + (identity.tail.empty() ? "-" : identity.tail);
}

namespace {

bool readIdentity(Fields& fields, TargetIdentity& identity) {
    if (!fields.number(identity.basis) || !fields.number(identity.length) || !fields.number(identity.modified) ||
        !fields.word(identity.tail)) {
        return false;
    }
    if (identity.tail == "-") identity.tail.clear();
    return true;
}

std::string renameBody(const CommitEntry& entry) {
    // With basis 100, length 120, modified 7, no tail, from 120 and a staged length of 40, the
    // body for /d/a is "R 100 120 7 - 120 40 /d/a".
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

}  // namespace

std::string commitRecord(const std::vector<CommitEntry>& entries, const std::vector<std::string>& removals) {
    std::vector<std::string> bodies = commitBodies(entries, removals);
    std::string bytes;
    for (const std::string& body : bodies) bytes += journalLine(body);
    return bytes + journalLine(checkBody(bodies));
}

namespace {

// The commit record that starts at body start, when it is whole.
void readCommit(const std::vector<std::string>& bodies, std::size_t start, JournalContent& content) {
    // Renames and removals are gathered here and moved into content only after the check matches,
    // so a commit cut short leaves content.commit unset and the change records before it in place.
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
    // The check is computed from the entries written out again, so a number with leading zeros
    // fails too. A record without renames still sets commit, to an empty list.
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
            // The identity is read only to reach the path behind its four fields; the content
            // keeps just the path.
            if (readIdentity(fields, identity) && (path = fields.path())) content.staged.push_back(*path);
            break;
        // A "D" record ends here: removals are taken from the commit record's "X" lines.
        default:
            break;
    }
}

}  // namespace

JournalContent parseJournal(const std::string& bytes) {
    JournalContent content;
    std::vector<std::string> bodies = checkedBodies(bytes);
    if (bodies.empty() || bodies[0].rfind(journalHeader, 0) != 0) return content;
    // The run name starts at index 17, after the 16 characters of the header and a blank; min
    // keeps substr from throwing when the line ends without a name.
    content.run = bodies[0].substr(std::min(bodies[0].size(), journalHeader.size() + 1));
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

}  // namespace korvex
