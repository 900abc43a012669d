#include "callerlog/user_lookups.h"

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <utility>

#include "common/caller_text.h"
#include "common/labelled_file.h"
#include "common/path_report.h"
#include "common/process_numbers.h"
#include "platform/bytes.h"
#include "platform/text_files.h"

namespace korvex {

namespace {
constexpr std::size_t userRecordSize = 256;
constexpr std::size_t fromWidth = 23;
constexpr std::size_t fromOffset = 47;
constexpr std::size_t nameOffset = 0;
constexpr std::size_t recordsPerRead = 1024;
constexpr const char* noUsersFile = "No USERS.DAT file found!";

std::string usersFile(const RunContext& context) { return context.config.bbsDir + "MWORK\\USERS.DAT"; }

// The text of a record's field: from its offset to the first NUL byte.
std::string_view fieldAt(std::string_view record, std::size_t offset) {
    std::string_view field = record.substr(std::min(offset, record.size()));
    return field.substr(0, field.find('\0'));
}

// The user file is searched as one byte string, block by block; a match may
// span two blocks.
constexpr std::size_t searchBlock = 1 << 16;
constexpr std::int64_t endTestDistance = 150;
constexpr std::int64_t secondNameOffset = 200;

// A record is the caller's when its name or its second name is the caller's
// name as a whole (trailing blanks aside), not when the name only occurs in it.
std::string_view recordName(std::string_view record) { return withoutTrailingBlanks(fieldAt(record, nameOffset)); }
std::string_view secondName(std::string_view record) {
    return withoutTrailingBlanks(fieldAt(record, static_cast<std::size_t>(secondNameOffset)));
}
bool isRecordOf(std::string_view record, std::string_view name) {
    return recordName(record) == name || secondName(record) == name;
}

// The from text of a record: from offset 47 to the first NUL byte after it,
// blanks when the text is empty (a NUL at offset 47).
std::string fromTextOf(std::string_view record) {
    auto stop = record.find('\0', fromOffset + 1);
    if (stop == std::string::npos) fail(situation::illegalFunctionCall, "from text without end");
    if (record[fromOffset] == '\0') return std::string(fromWidth, ' ');
    return fixedWidth(record.substr(fromOffset, stop - fromOffset), fromWidth);
}

// Calls visit with the offset of every occurrence of key, in file order,
// until visit returns true. True when a visit did.
template <class Visit>
bool forEachOccurrence(InFile& file, const std::string& key, Visit&& visit) {
    std::string window;
    std::int64_t windowStart = 0;
    std::int64_t untested = 0;  // first offset not yet tested
    for (std::int64_t readFrom = 0;;) {
        std::string block = file.readAt(readFrom, searchBlock);
        readFrom += static_cast<std::int64_t>(block.size());
        window += block;
        for (auto at = static_cast<std::size_t>(untested - windowStart);
             (at = window.find(key, at)) != std::string::npos && at < window.size(); ++at) {
            if (visit(windowStart + static_cast<std::int64_t>(at))) return true;
            untested = windowStart + static_cast<std::int64_t>(at) + 1;
        }
        if (block.size() < searchBlock) return false;
        std::int64_t windowEnd = windowStart + static_cast<std::int64_t>(window.size());
        untested = std::max(untested, windowEnd - static_cast<std::int64_t>(key.empty() ? 0 : key.size() - 1));
        window.erase(0, static_cast<std::size_t>(untested - windowStart));
        windowStart = untested;
    }
}

char byteAt(InFile& file, std::int64_t offset) {
    return firstByte(file.readAt(offset, 1));
}

// The text from an offset to the first NUL byte (or the end of the file),
// kept to its first lineLimit bytes as a line would be.
std::string textAt(InFile& file, std::int64_t offset) {
    std::string text;
    for (; text.size() < lineLimit; offset += userRecordSize) {
        std::string part = file.readAt(offset, userRecordSize);
        auto end = part.find('\0');
        if (end != std::string::npos) return (text + part.substr(0, end)).substr(0, lineLimit);
        text += part;
        if (part.size() < userRecordSize) return text.substr(0, lineLimit);
    }
    return text.substr(0, lineLimit);
}

// The first occurrence of key with a NUL byte 150 bytes after its start
// decides: found at offset 200 of a record, the record's own name; found
// elsewhere, the logon name. Empty when no occurrence passes.
std::string userFileName(InFile& file, const std::string& key, const std::string& logonName) {
    std::string result;
    forEachOccurrence(file, key, [&](std::int64_t at) {
        if (byteAt(file, at + endTestDistance) != '\0') return false;
        auto recordOffset = at % static_cast<std::int64_t>(userRecordSize);
        result = recordOffset == secondNameOffset ? textAt(file, at - recordOffset) : logonName;
        return true;
    });
    return result;
}

// A copy of USERS.DAT taken at a run's first search for a caller's From
// text, searched again while the file keeps its length and time: hundreds
// of new callers in one run read the file once, and find their record in
// the copy's index of names.
struct UserFileCopy {
    std::string bytes;
    std::int64_t length = -1;
    std::int64_t modified = 0;
    std::unordered_map<std::string_view, std::size_t> lastRecordNamed;  // by name and by second name

    void take(std::string content, std::int64_t time) {
        bytes = std::move(content);
        length = static_cast<std::int64_t>(bytes.size());
        modified = time;
        lastRecordNamed.clear();
        for (std::size_t at = 0; at + userRecordSize <= bytes.size(); at += userRecordSize) {
            std::string_view record = std::string_view(bytes).substr(at, userRecordSize);
            lastRecordNamed.insert_or_assign(recordName(record), at);
            lastRecordNamed.insert_or_assign(secondName(record), at);
        }
    }
};
constexpr std::int64_t largestCopy = 4 << 20;

// The last record of the file whose name or second name is the caller's,
// from the last record to the first, a block of records at a time.
std::optional<std::string> lastRecordReading(InFile& file, std::int64_t length, std::string_view name) {
    auto records = static_cast<std::size_t>(length) / userRecordSize;
    std::string buffer(std::min(records, recordsPerRead) * userRecordSize, '\0');
    for (std::size_t end = records; end > 0;) {
        std::size_t first = end <= recordsPerRead ? 0 : end - recordsPerRead;
        file.seek(static_cast<std::int64_t>(first * userRecordSize));
        std::string_view block(buffer.data(), file.read(buffer.data(), (end - first) * userRecordSize));
        for (std::size_t r = end - first; r-- > 0;) {
            std::string_view record = block.substr(std::min(block.size(), r * userRecordSize), userRecordSize);
            if (isRecordOf(record, name)) return std::string(record);
        }
        end = first;
    }
    return std::nullopt;
}

// The last record whose name or second name is the caller's, found in the
// copy where the file fits one, read from the file otherwise. While the
// file keeps the copy's length and time it is not opened again.
std::optional<std::string> lastRecordOf(RunContext& context, std::string_view name) {
    const std::string path = usersFile(context);
    UserFileCopy& copy = context.layerStates.of<UserFileCopy>();
    const std::int64_t length = context.files.length(path);
    const std::int64_t modified = context.files.modificationTime(path);
    if (length > largestCopy || length != copy.length || modified != copy.modified) {
        auto file = context.files.openRead(path);
        const std::int64_t size = file->size();
        if (size > largestCopy) return lastRecordReading(*file, size, name);
        copy.take(file->readAt(0, static_cast<std::size_t>(size)), modified);
        if (copy.length != size) return lastRecordReading(*file, size, name);
    }
    auto found = copy.lastRecordNamed.find(name);
    if (found == copy.lastRecordNamed.end()) return std::nullopt;
    return copy.bytes.substr(found->second, userRecordSize);
}

// A search of USERS.DAT that completed is kept for the rest of the run, up
// to a bounded number of names; the search leaves its file name with the
// error trap, and so does a search found kept.
constexpr std::size_t lookupsKept = 4096;

// The kept answer for a key, with the file name left with the error trap;
// null when the key was not searched yet. A kept answer was found in the
// file, so it is taken without asking again whether the file is there.
const std::string* keptAnswer(RunContext& context, const std::unordered_map<std::string, std::string>& kept,
                              const std::string& key) {
    auto known = kept.find(key);
    if (known == kept.end()) return nullptr;
    LabelledFile(context, FileLabel::second, "USERS.DAT").keptOpen();
    return &known->second;
}

template <class Search>
std::string keptLookup(RunContext& context, int process, std::unordered_map<std::string, std::string>& kept,
                       const std::string& key, std::string result, Search&& search) {
    bool completed = context.trap.step(process, [&] {
        LabelledFile(context, FileLabel::second, "USERS.DAT").opening([&] { search(result); });
    });
    if (completed && kept.size() < lookupsKept) kept.emplace(key, result);
    return result;
}
}  // namespace

std::string fromLookup(RunContext& context, const std::string& callerName) {
    std::string name = trimRight(callerName);
    if (const std::string* known = keptAnswer(context, context.state.fromTexts, name)) return *known;
    std::string from(fromWidth, ' ');
    if (!context.files.exists(usersFile(context))) {
        context.console.line(std::string(noUsersFile) + bell, LineKind::warning);
        reportPathOnce(context, usersFile(context), PathReport::consoleOnly);
        return from;
    }
    return keptLookup(context, process::userFileLookUp, context.state.fromTexts, name, from, [&](std::string& found) {
        if (auto record = lastRecordOf(context, name)) found = fromTextOf(*record);
    });
}

void recordNewCaller(RunContext& context) {
    NewCallerList& list = context.stats.newCallers;
    if (++list.count > newCallerCapacity) {
        list.count = 1;
        list.wrapped = true;
    }
    const CallerRecord& caller = context.callers.current();
    const std::string& name = caller[field::name];
    std::string from = fromLookup(context, name);
    list.lines[static_cast<std::size_t>(list.count)] = "   " + fixedWidth(name, 20) + from +
                                                       fixedWidth(caller[field::logonStamp].substr(0, 8), 8) +
                                                       std::string(10, ' ') + fixedWidth(caller[field::speed], 8);
    context.console.line(callerText("New User: " + fixedWidth(name, 19) + from));
}

std::string nameLookup(RunContext& context, const std::string& logonName) {
    if (const std::string* known = keptAnswer(context, context.state.userFileNames, logonName)) return *known;
    if (!context.files.exists(usersFile(context))) {
        context.console.line(std::string(noUsersFile) + bell, LineKind::warning);
        reportPathOnce(context, usersFile(context), PathReport::consoleOnly);
        return logonName;
    }
    return keptLookup(context, process::nameLookUp, context.state.userFileNames, logonName, logonName, [&](std::string& found) {
        auto file = context.files.openRead(usersFile(context));
        found = userFileName(*file, trimRight(logonName), logonName);
    });
}

}  // namespace korvex
