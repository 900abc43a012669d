#include "callerlog/line_matcher.h"

#include <algorithm>
#include <cstring>
#include <deque>

#include "common/bytes.h"
#include "common/failure.h"

namespace korvex {
namespace {

// A text that no line can contain: one looked for in the upper-cased line
// that holds a lower-case letter, or one holding a line end or a NUL byte.
bool neverContained(const LineMatcher::Text& text) {
    if (text.ignoreCase && upper(text.text) != text.text) return true;
    return text.text.find_first_of(std::string_view("\r\0", 2)) != std::string::npos;
}

}  // namespace

LineMatcher::LineMatcher(const std::vector<Text>& texts) : texts_(texts) {
    build();
    for (Stream& stream : streams_) stream.seenOnLine.assign(texts_.size(), 0);
    single_.seenOnLine.assign(texts_.size(), 0);
}

void LineMatcher::build() {
    std::vector<std::uint32_t> members;
    bool used[256] = {};
    for (std::uint32_t k = 0; k < texts_.size(); ++k) {
        const Text& text = texts_[k];
        if (text.text.empty()) {
            emptyTexts_.push_back(k);
        } else if (!neverContained(text)) {
            members.push_back(k);
            for (char c : upper(text.text)) used[static_cast<unsigned char>(c)] = true;
        }
    }
    // Class 0: bytes of no text; then one class per byte of the texts; then
    // CR and NUL.
    std::uint8_t foldedClass[256] = {};
    classes_ = 1;
    for (int c = 0; c < 256; ++c) {
        if (used[c]) foldedClass[c] = static_cast<std::uint8_t>(classes_++);
    }
    const std::uint32_t crClass = classes_++;
    const std::uint32_t nulClass = classes_++;
    for (int c = 0; c < 256; ++c) byteClass_[c] = foldedClass[static_cast<unsigned char>(upperChar(static_cast<char>(c)))];
    byteClass_[static_cast<unsigned char>('\r')] = static_cast<std::uint8_t>(crClass);
    byteClass_[0] = static_cast<std::uint8_t>(nulClass);

    // The trie: go[state * classes + class], none where there is no edge.
    std::vector<std::uint32_t> go(classes_, none);
    std::vector<std::vector<std::uint32_t>> own(1);
    for (std::uint32_t k : members) {
        std::uint32_t state = 0;
        for (char c : upper(texts_[k].text)) {
            std::size_t edge = std::size_t{state} * classes_ + foldedClass[static_cast<unsigned char>(c)];
            if (go[edge] == none) {
                go[edge] = static_cast<std::uint32_t>(own.size());
                own.emplace_back();
                go.resize(go.size() + classes_, none);
            }
            state = go[edge];
        }
        own[state].push_back(k);
    }
    const std::size_t states = own.size() + 1;  // and the state after a CR
    if (states * classes_ >= hitFlag) fail(situation::outOfMemory, "too many texts to look for");

    // Breadth first: failure links, full transitions, output chains that run
    // on into the chain of the failure state.
    std::vector<std::uint32_t> failure(own.size(), 0);
    firstOutput_.assign(states, none);
    auto linkOutputs = [&](std::uint32_t state) {
        std::uint32_t chain = firstOutput_[failure[state]];
        for (auto k = own[state].size(); k-- > 0;) {
            outputs_.push_back({own[state][k], chain});
            chain = static_cast<std::uint32_t>(outputs_.size() - 1);
        }
        firstOutput_[state] = chain;
    };
    std::deque<std::uint32_t> queue;
    for (std::uint32_t cls = 0; cls < classes_; ++cls) {
        std::uint32_t& target = go[cls];
        if (target == none) {
            target = 0;
        } else {
            queue.push_back(target);
        }
    }
    while (!queue.empty()) {
        std::uint32_t state = queue.front();
        queue.pop_front();
        linkOutputs(state);
        for (std::uint32_t cls = 0; cls < classes_; ++cls) {
            std::uint32_t& target = go[std::size_t{state} * classes_ + cls];
            std::uint32_t fallback = go[std::size_t{failure[state]} * classes_ + cls];
            if (target == none) {
                target = fallback;
            } else {
                failure[target] = fallback;
                queue.push_back(target);
            }
        }
    }

    // The state after a CR is the start state, except that a LF right after
    // the CR is passed over and a NUL ends that chance.
    const auto afterCr = static_cast<std::uint32_t>(own.size());
    std::vector<std::uint32_t> startRow(go.begin(), go.begin() + classes_);
    go.insert(go.end(), startRow.begin(), startRow.end());
    go[std::size_t{afterCr} * classes_ + byteClass_[static_cast<unsigned char>('\n')]] = 0;

    startRow_ = afterCr * classes_;
    next_.resize(go.size());
    for (std::uint32_t state = 0; state < states; ++state) {
        for (std::uint32_t cls = 0; cls < classes_; ++cls) {
            std::size_t edge = std::size_t{state} * classes_ + cls;
            std::uint32_t target = go[edge];
            std::uint32_t value = target * classes_ | (firstOutput_[target] != none ? hitFlag : 0);
            if (cls == crClass) value = startRow_ | hitFlag;
            if (cls == nulClass) value = (state == afterCr ? 0 : state * classes_) | hitFlag;
            next_[edge] = value;
        }
    }
}

void LineMatcher::start(Stream& stream, std::string_view bytes, std::size_t begin, std::size_t end) {
    stream.bytes = reinterpret_cast<const unsigned char*>(bytes.data());
    stream.position = begin;
    stream.end = end;
    stream.lineBegin = begin;
    stream.row = 0;
    stream.holdsNul = false;
    stream.lineFirstFound = 0;
    stream.lines.clear();
    stream.found.clear();
    stream.flaggedCount = 0;
    if (stream.flagged.size() < end - begin) stream.flagged.resize(end - begin);
}

void LineMatcher::report(Stream& stream, std::size_t at, std::uint32_t state) {
    for (std::uint32_t k = firstOutput_[state]; k != none; k = outputs_[k].next) {
        std::uint32_t number = outputs_[k].text;
        if (stream.seenOnLine[number] == stream.lineNumber + 1) continue;
        const Text& text = texts_[number];
        if (!text.ignoreCase &&
            std::memcmp(stream.bytes + at + 1 - text.text.size(), text.text.data(), text.text.size()) != 0) {
            continue;
        }
        stream.seenOnLine[number] = stream.lineNumber + 1;
        stream.found.push_back(number);
    }
}

void LineMatcher::endLine(Stream& stream, std::size_t end) {
    auto firstFound = static_cast<std::uint32_t>(stream.lineFirstFound);
    std::size_t length = end - stream.lineBegin;
    if (length > 0 && !stream.holdsNul) stream.found.insert(stream.found.end(), emptyTexts_.begin(), emptyTexts_.end());
    stream.lines.push_back({static_cast<std::uint32_t>(stream.lineBegin), static_cast<std::uint32_t>(length), firstFound,
                            static_cast<std::uint32_t>(stream.found.size()) - firstFound, stream.holdsNul});
    stream.holdsNul = false;
    stream.lineFirstFound = stream.found.size();
    ++stream.lineNumber;
}

// A flagged step: a CR ends the line (the LF after it goes with it), a NUL
// marks it, any other byte ended at least one text.
void LineMatcher::special(Stream& stream, std::size_t at, std::uint32_t row) {
    unsigned char byte = stream.bytes[at];
    if (byte == '\r') {
        endLine(stream, at);
        stream.lineBegin = at + 1;
        if (at + 1 < stream.end && stream.bytes[at + 1] == '\n') ++stream.lineBegin;
    } else if (byte == 0) {
        stream.holdsNul = true;
    } else {
        report(stream, at, row / classes_);
    }
}

void LineMatcher::walk(Stream& stream, std::size_t steps) {
    const std::uint32_t* next = next_.data();
    Flagged* flagged = stream.flagged.data();
    std::size_t count = stream.flaggedCount;
    std::uint32_t row = stream.row;
    for (std::size_t at = stream.position, stop = at + steps; at < stop; ++at) {
        row = next[(row & ~hitFlag) + byteClass_[stream.bytes[at]]];
        flagged[count] = {static_cast<std::uint32_t>(at), row};
        count += row >> 31;
    }
    stream.row = row;
    stream.flaggedCount = count;
    stream.position += steps;
}

// The four walks one byte each in turn: their look-ups do not wait for each
// other.
void LineMatcher::walkSideBySide(std::size_t steps) {
    static_assert(streams == 4);
    const std::uint32_t* next = next_.data();
    Stream& a = streams_[0];
    Stream& b = streams_[1];
    Stream& c = streams_[2];
    Stream& d = streams_[3];
    const unsigned char* bytesA = a.bytes + a.position;
    const unsigned char* bytesB = b.bytes + b.position;
    const unsigned char* bytesC = c.bytes + c.position;
    const unsigned char* bytesD = d.bytes + d.position;
    Flagged* flaggedA = a.flagged.data();
    Flagged* flaggedB = b.flagged.data();
    Flagged* flaggedC = c.flagged.data();
    Flagged* flaggedD = d.flagged.data();
    std::size_t countA = a.flaggedCount, countB = b.flaggedCount, countC = c.flaggedCount, countD = d.flaggedCount;
    std::uint32_t rowA = a.row, rowB = b.row, rowC = c.row, rowD = d.row;
    const auto atA = static_cast<std::uint32_t>(a.position), atB = static_cast<std::uint32_t>(b.position);
    const auto atC = static_cast<std::uint32_t>(c.position), atD = static_cast<std::uint32_t>(d.position);
    for (std::uint32_t step = 0; step < steps; ++step) {
        rowA = next[(rowA & ~hitFlag) + byteClass_[bytesA[step]]];
        rowB = next[(rowB & ~hitFlag) + byteClass_[bytesB[step]]];
        rowC = next[(rowC & ~hitFlag) + byteClass_[bytesC[step]]];
        rowD = next[(rowD & ~hitFlag) + byteClass_[bytesD[step]]];
        flaggedA[countA] = {atA + step, rowA};
        flaggedB[countB] = {atB + step, rowB};
        flaggedC[countC] = {atC + step, rowC};
        flaggedD[countD] = {atD + step, rowD};
        countA += rowA >> 31;
        countB += rowB >> 31;
        countC += rowC >> 31;
        countD += rowD >> 31;
    }
    a.row = rowA, b.row = rowB, c.row = rowC, d.row = rowD;
    a.flaggedCount = countA, b.flaggedCount = countB, c.flaggedCount = countC, d.flaggedCount = countD;
    for (Stream& stream : streams_) stream.position += steps;
}

void LineMatcher::settle(Stream& stream) {
    for (std::size_t k = 0; k < stream.flaggedCount; ++k) {
        special(stream, stream.flagged[k].at, stream.flagged[k].row & ~hitFlag);
    }
    stream.flaggedCount = 0;
}

void LineMatcher::matchBlock(std::string_view bytes, bool endOfInput) {
    block_ = bytes;
    // Parts of about equal size that begin at a line start.
    std::size_t begin = 0;
    for (std::uint32_t k = 0; k < streams; ++k) {
        std::size_t end = bytes.size();
        if (k + 1 < streams) {
            end = std::max(begin, bytes.size() * (k + 1) / streams);
            const void* cr = end < bytes.size() ? std::memchr(bytes.data() + end, '\r', bytes.size() - end) : nullptr;
            end = cr == nullptr ? bytes.size() : static_cast<std::size_t>(static_cast<const char*>(cr) - bytes.data()) + 1;
            if (end < bytes.size() && bytes[end] == '\n') ++end;
        }
        start(streams_[k], bytes, begin, end);
        begin = end;
    }
    std::size_t together = bytes.size();
    for (const Stream& stream : streams_) together = std::min(together, stream.end - stream.position);
    walkSideBySide(together);
    for (Stream& stream : streams_) {
        walk(stream, stream.end - stream.position);
        settle(stream);
        if (endOfInput && stream.lineBegin < stream.end) endLine(stream, stream.end);
    }
    firstLineOf_[0] = 0;
    for (std::size_t k = 0; k < streams; ++k) firstLineOf_[k + 1] = firstLineOf_[k] + streams_[k].lines.size();
}

LineMatcher::Line LineMatcher::line(std::size_t index) const {
    std::size_t k = 0;
    while (index >= firstLineOf_[k + 1]) ++k;
    const Stream& stream = streams_[k];
    const LineSpan& span = stream.lines[index - firstLineOf_[k]];
    return {block_.substr(span.begin, span.length), span.holdsNul,
            std::span<const std::uint32_t>(stream.found.data() + span.firstFound, span.foundCount)};
}

std::span<const std::uint32_t> LineMatcher::match(std::string_view line) {
    start(single_, line, 0, line.size());
    walk(single_, line.size());
    settle(single_);
    if (!line.empty()) endLine(single_, line.size());
    return {single_.found.data(), single_.found.size()};
}

}  // namespace korvex
