/*
 * Saves the last bytes read from the caller log as hexadecimal text and uses them on a later run
 * to find the reading place again. Saving takes them from just before callerLogLength; checking
 * compares them with the log just before logPosition and, on a mismatch, searches the log from its
 * start. The outcome goes into the shared run state, as a moved logPosition or as wholeLogIsNew,
 * so the check has to run before anything relies on either.
 */
#include "callerlog/log_fingerprint.h"

#include <algorithm>
#include <optional>

#include "platform/bytes.h"
#include "platform/text_files.h"

namespace korvex {
namespace {

constexpr int process = 4;
constexpr std::int64_t fingerprintSize = 64;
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

// The stored bytes, when the file is whole and belongs to the position.
std::optional<std::string> storedFingerprint(RunContext& context, std::int64_t position) {
    if (!context.files.exists(fingerprintPath(context))) return std::nullopt;
    std::vector<std::string> lines = readLines(context.files, fingerprintPath(context));
    // Both sides are trimmed, so padding at the end of the number does not matter. A fingerprint
    // saved for another position says nothing about this one.
    if (lines.size() < 2 || trimRight(lines[0]) != trimRight(statNumber(position))) return std::nullopt;
    auto bytes = bytesOf(lines[1]);
    if (!bytes || bytes->empty()) return std::nullopt;
    return bytes;
}

// 0-based offset of the first place in the log that holds the bytes.
std::optional<std::int64_t> findInLog(InFile& log, const std::string& bytes) {
    std::int64_t length = log.size();
    std::string block;
    for (std::int64_t start = 0; start < length;) {
        // Each read runs size - 1 bytes into the next block, so a match that straddles the
        // boundary is still seen whole. With 64 bytes, a match starting at the block's last byte
        // needs the 63 after it.
        block = log.readAt(start, searchBlock + bytes.size() - 1);
        auto at = block.find(bytes);
        if (at != std::string::npos) return start + static_cast<std::int64_t>(at);
        start += static_cast<std::int64_t>(searchBlock);
    }
    return std::nullopt;
}

void followFingerprint(RunContext& context, const std::string& bytes) {
    RunState& state = context.state;
    auto size = static_cast<std::int64_t>(bytes.size());
    InFile& log = *context.callerLog;
    // The size test comes first so that the read never starts at a negative offset.
    if (state.logPosition >= size && log.readAt(state.logPosition - size, bytes.size()) == bytes) return;
    if (auto at = findInLog(log, bytes)) {
        // The position goes past the match: 64 bytes found at offset 1000 give position 1064,
        // while the message counts from 1 and names byte 1001.
        state.logPosition = *at + size;
        context.log.message(" CALLERS.LOG was changed: the bytes last read are now at byte " +
                            std::to_string(*at + 1) + "; the scan goes on after them");
        return;
    }
    state.wholeLogIsNew = true;
    context.log.message(" CALLERS.LOG was changed: the bytes last read are not in it; all of it is read as new");
}

}  // namespace

void saveLogFingerprint(RunContext& context) {
    if (!context.files.exists(logPath(context))) return;
    std::int64_t position = context.state.callerLogLength;
    // A position below 64 gives a shorter fingerprint: at 20, the 20 bytes from offset 0.
    std::int64_t size = std::min(position, fingerprintSize);
    auto log = context.files.openRead(logPath(context));
    std::string bytes = log->readAt(position - size, static_cast<std::size_t>(size));
    log.reset();
    replaceFile(context.files, fingerprintPath(context),
                statNumber(position) + std::string(crlf) + hexOf(bytes) + std::string(crlf));
}

void checkLogFingerprint(RunContext& context) {
    if (context.state.freshStart || context.state.logPosition <= 1 || !context.callerLog) return;
    context.trap.step(process, [&] {
        if (auto bytes = storedFingerprint(context, context.state.logPosition)) followFingerprint(context, *bytes);
    });
}

}  // namespace korvex
