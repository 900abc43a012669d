#include "callerlog/log_fingerprint.h"

#include <algorithm>
#include <optional>

#include "callerlog/caller_log.h"
#include "common/process_numbers.h"
#include "platform/bytes.h"
#include "platform/text_files.h"

namespace korvex {
namespace {

constexpr std::int64_t fingerprintSize = 64;
// The log's beginning: a separator row and the first logon line with its
// stamp, so that a new log of the same board begins otherwise.
constexpr std::int64_t beginningSize = 256;
constexpr std::size_t searchBlock = 1 << 20;
constexpr const char* fingerprintName = "KORVEX.FPR";

std::string logPath(const RunContext& context) { return context.config.bbsDir + "MWORK\\CALLERS.LOG"; }
std::string fingerprintPath(const RunContext& context) { return context.state.workDir + fingerprintName; }

std::string hexOf(std::string_view bytes) {
    static constexpr char hexDigits[] = "0123456789ABCDEF";
    std::string text;
    for (char c : bytes) {
        // Without the unsigned cast a byte above 7F could be negative, and the shift would index
        // outside hexDigits.
        auto value = static_cast<unsigned char>(c);
        text.push_back(hexDigits[value >> 4]);
        text.push_back(hexDigits[value & 15]);
    }
    return text;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Inverse of hexOf. An odd length, a lower-case digit or a trailing blank makes the whole text
// unusable rather than partly decoded.
std::optional<std::string> bytesOf(std::string_view hex) {
    if (hex.size() % 2 != 0) return std::nullopt;
    std::string bytes;
    for (std::size_t k = 0; k < hex.size(); k += 2) {
        int high = hexDigit(hex[k]);
        int low = hexDigit(hex[k + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        bytes.push_back(static_cast<char>(high * 16 + low));
    }
    return bytes;
}

// What KORVEX.FPR holds, when it is whole and belongs to the position: the
// bytes before the position and, from a run that wrote them, the log's
// first bytes.
struct Fingerprint {
    std::string last;
    std::optional<std::string> first;
};

std::optional<Fingerprint> storedFingerprint(RunContext& context, std::int64_t position) {
    if (!context.files.exists(fingerprintPath(context))) return std::nullopt;
    std::vector<std::string> lines = readLines(context.files, fingerprintPath(context));
    if (lines.size() < 2 || trimRight(lines[0]) != trimRight(statNumber(position))) return std::nullopt;
    auto last = bytesOf(lines[1]);
    if (!last || last->empty()) return std::nullopt;
    return Fingerprint{*last, lines.size() > 2 ? bytesOf(lines[2]) : std::nullopt};
}

// Offsets of the first places in the log that hold the bytes; at most
// `most`.
std::vector<std::int64_t> findInLog(InFile& log, const std::string& bytes, std::size_t most) {
    std::vector<std::int64_t> found;
    std::int64_t length = log.size();
    std::string block;
    for (std::int64_t start = 0; start < length && found.size() < most;) {
        block = log.readAt(start, searchBlock + bytes.size() - 1);
        for (auto at = block.find(bytes); at != std::string::npos && found.size() < most; at = block.find(bytes, at + 1)) {
            if (at < searchBlock) found.push_back(start + static_cast<std::int64_t>(at));
        }
        start += static_cast<std::int64_t>(searchBlock);
    }
    return found;
}

// The bytes with their line ends converted the two ways a tool converts
// them: each LF without a CR before it made CR LF, and each CR LF made LF.
// A LF at the start and a CR at the end, whose partners may lie outside the
// bytes, are left out.
std::vector<std::string> lineEndForms(std::string bytes) {
    if (bytes.starts_with('\n')) bytes.erase(0, 1);
    if (bytes.ends_with('\r')) bytes.pop_back();
    std::string crLf;
    std::string lineFeed;
    for (std::size_t k = 0; k < bytes.size(); ++k) {
        bool pairEnd = bytes[k] == '\n' && k > 0 && bytes[k - 1] == '\r';
        if (bytes[k] == '\n' && !pairEnd) crLf.push_back('\r');
        crLf.push_back(bytes[k]);
        if (bytes[k] == '\r' && k + 1 < bytes.size() && bytes[k + 1] == '\n') continue;
        lineFeed.push_back(bytes[k]);
    }
    std::vector<std::string> forms;
    if (crLf != bytes) forms.push_back(std::move(crLf));
    if (lineFeed != bytes && !lineFeed.empty()) forms.push_back(std::move(lineFeed));
    return forms;
}

// A place of the log that holds the bytes last read, as they were or with
// their line ends converted: their offset, and the offset just after them.
struct Place {
    std::int64_t at;
    std::int64_t after;
    bool converted;
};

std::vector<Place> placesOf(InFile& log, const std::string& bytes) {
    std::vector<Place> places;
    auto add = [&](const std::string& form, bool converted) {
        for (std::int64_t at : findInLog(log, form, 2)) {
            places.push_back({at, at + static_cast<std::int64_t>(form.size()), converted});
        }
    };
    add(bytes, false);
    for (const std::string& form : lineEndForms(bytes)) add(form, true);
    return places;
}

// Whether the log still begins with the bytes it began with when the last
// run read it, as they were or with their line ends converted.
bool beginsAsItDid(InFile& log, const std::string& first) {
    if (log.readAt(0, first.size()) == first) return true;
    for (const std::string& form : lineEndForms(first)) {
        if (log.readAt(0, form.size()) == form) return true;
    }
    return false;
}

// When the log was changed in a way that does not tell where the last run
// stopped, nothing is counted: the saved position and KORVEX.FPR stay as
// they are until the sysop says how to go on.
void holdPosition(RunContext& context, const std::string& why) {
    RunState& state = context.state;
    state.positionHeld = true;
    state.callerLogLength = state.logPosition;
    std::string position = digits(state.logPosition);
    std::string text = " CALLERS.LOG was changed: " + why +
                       "; nothing was counted, so that no call counts twice: to go on after byte " + position +
                       " delete KORVEX.FPR, or start afresh with /F";
    context.console.line(text.substr(1), LineKind::warning);
    context.log.message(text);
}

void followFingerprint(RunContext& context, const Fingerprint& fingerprint) {
    RunState& state = context.state;
    const std::string& bytes = fingerprint.last;
    auto size = static_cast<std::int64_t>(bytes.size());
    InFile& log = *openedCallerLog(context);
    if (state.logPosition >= size && log.readAt(state.logPosition - size, bytes.size()) == bytes) return;
    std::vector<Place> places = placesOf(log, bytes);
    if (places.size() > 1) return holdPosition(context, "the bytes last read are in it more than once");
    if (places.size() == 1) {
        state.logPosition = places[0].after;
        context.log.message(std::string(" CALLERS.LOG was changed: ") +
                            (places[0].converted ? "its line ends were converted; " : "") +
                            "the bytes last read are now at byte " + std::to_string(places[0].at + 1) +
                            "; the scan goes on after them");
        return;
    }
    if (fingerprint.first && beginsAsItDid(log, *fingerprint.first)) {
        return holdPosition(context, "the bytes last read are not in it, but it begins as it did");
    }
    state.wholeLogIsNew = true;
    context.log.message(" CALLERS.LOG was changed: the bytes last read are not in it; all of it is read as new");
}

}  // namespace

void saveLogFingerprint(RunContext& context) {
    if (context.state.positionHeld || !context.files.exists(logPath(context))) return;
    std::int64_t position = context.state.callerLogLength;
    std::size_t size = static_cast<std::size_t>(std::min(position, fingerprintSize));
    auto log = context.files.openRead(logPath(context));
    std::string last = log->readAt(position - static_cast<std::int64_t>(size), size);
    std::string first = log->readAt(0, static_cast<std::size_t>(std::min(position, beginningSize)));
    log.reset();
    replaceFile(context.files, fingerprintPath(context),
                statNumber(position) + std::string(crlf) + hexOf(last) + std::string(crlf) + hexOf(first) +
                    std::string(crlf));
}

void checkLogFingerprint(RunContext& context) {
    if (context.state.freshStart || context.state.logPosition <= 1 || openedCallerLog(context) == nullptr) return;
    context.trap.step(process::callerLog, [&] {
        if (auto bytes = storedFingerprint(context, context.state.logPosition)) followFingerprint(context, *bytes);
    });
}

}  // namespace korvex
