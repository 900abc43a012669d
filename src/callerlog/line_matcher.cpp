#include "callerlog/line_matcher.h"

#include <algorithm>
#include <cstring>
#include <deque>

#include "platform/bytes.h"
#include "platform/failure.h"

namespace korvex {
namespace {

// A text whose upper-cased form is found only where the text itself is:
// one looked for in the upper-cased line, or one without letters.
bool caseFree(const LineMatcher::Text& text) {
    return text.ignoreCase || std::none_of(text.text.begin(), text.text.end(), [](char c) {
               return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
           });
}

// A text that no line can contain: one looked for in the upper-cased line
// that holds a lower-case letter, or one holding a line end or a NUL byte.
bool neverContained(const LineMatcher::Text& text) {
    if (text.ignoreCase && upper(text.text) != text.text) return true;
    return text.text.find_first_of(std::string_view("\r\0", 2)) != std::string::npos;
}

}  // namespace

LineMatcher::LineMatcher(const std::vector<Text>& texts, std::uint32_t maskedTexts)
    : LineMatcher([&] {
          auto tables = std::make_shared<Tables>();
          tables->texts_ = texts;
          tables->maskedTexts_ = std::min<std::uint32_t>(maskedTexts, 32);
          build(*tables);
          return std::shared_ptr<const Tables>(std::move(tables));
      }()) {}

LineMatcher::LineMatcher(std::shared_ptr<const Tables> tables) : shared_(std::move(tables)), tables_(*shared_) {
    for (Stream& stream : streams_) stream.seenOnLine.assign(tables_.texts_.size(), 0);
    single_.seenOnLine.assign(tables_.texts_.size(), 0);
    for (const Text& text : tables_.texts_) longest_ = std::max(longest_, text.text.size());
}

std::unique_ptr<LineMatcher> LineMatcher::another() const {
    return std::unique_ptr<LineMatcher>(new LineMatcher(shared_));
}

void LineMatcher::build(Tables& tables) {
    std::vector<std::uint32_t> members;
    bool used[256] = {};
    for (std::uint32_t k = 0; k < tables.texts_.size(); ++k) {
        const Text& text = tables.texts_[k];
        if (text.text.empty()) {
            if (k < tables.maskedTexts_) {
                tables.emptyMask_ |= 1u << k;
            } else {
                tables.emptyTexts_.push_back(k);
            }
        } else if (!neverContained(text)) {
            members.push_back(k);
            for (char c : upper(text.text)) used[static_cast<unsigned char>(c)] = true;
        }
    }
    // Class 0: bytes of no text; then one class per byte of the texts; then
    // CR and NUL.
    std::uint8_t foldedClass[256] = {};
    tables.classes_ = 1;
    for (int c = 0; c < 256; ++c) {
        if (used[c]) foldedClass[c] = static_cast<std::uint8_t>(tables.classes_++);
    }
    const std::uint32_t crClass = tables.classes_++;
    const std::uint32_t nulClass = tables.classes_++;
    tables.classReciprocal_ = ((std::uint64_t{1} << 32) + tables.classes_ - 1) / tables.classes_;
    for (int c = 0; c < 256; ++c) tables.byteClass_[c] = foldedClass[static_cast<unsigned char>(upperChar(static_cast<char>(c)))];
    tables.byteClass_[static_cast<unsigned char>('\r')] = static_cast<std::uint8_t>(crClass);
    tables.byteClass_[0] = static_cast<std::uint8_t>(nulClass);

    // The trie: go[state * classes + class], none where there is no edge.
    std::vector<std::uint32_t> go(tables.classes_, none);
    std::vector<std::vector<std::uint32_t>> ending(1);
    for (std::uint32_t k : members) {
        std::uint32_t state = 0;
        for (char c : upper(tables.texts_[k].text)) {
            std::size_t edge = std::size_t{state} * tables.classes_ + foldedClass[static_cast<unsigned char>(c)];
            if (go[edge] == none) {
                go[edge] = static_cast<std::uint32_t>(ending.size());
                ending.emplace_back();
                go.resize(go.size() + tables.classes_, none);
            }
            state = go[edge];
        }
        ending[state].push_back(k);
    }
    const std::size_t states = ending.size() + 1;  // and the state after a CR
    if (states * tables.classes_ >= hitFlag) fail(situation::outOfMemory, "too many texts to look for");

    // Breadth first: failure links, full transitions, and the texts each
    // state ends: its own, then those of its failure state.
    std::vector<std::uint32_t> failure(ending.size(), 0);
    std::deque<std::uint32_t> queue;
    for (std::uint32_t cls = 0; cls < tables.classes_; ++cls) {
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
        const auto& inherited = ending[failure[state]];
        ending[state].insert(ending[state].end(), inherited.begin(), inherited.end());
        for (std::uint32_t cls = 0; cls < tables.classes_; ++cls) {
            std::uint32_t& target = go[std::size_t{state} * tables.classes_ + cls];
            std::uint32_t fallback = go[std::size_t{failure[state]} * tables.classes_ + cls];
            if (target == none) {
                target = fallback;
            } else {
                failure[target] = fallback;
                queue.push_back(target);
            }
        }
    }
    ending.emplace_back();  // the state after a CR ends nothing
    for (const auto& texts : ending) {
        std::uint32_t mask = 0;
        tables.firstEnding_.push_back(static_cast<std::uint32_t>(tables.endings_.size()));
        for (std::uint32_t text : texts) {
            const Text& t = tables.texts_[text];
            if (text < tables.maskedTexts_ && caseFree(t)) {
                mask |= 1u << text;
            } else {
                tables.endings_.push_back({text, static_cast<std::uint32_t>(t.text.size()), caseFree(t) ? nullptr : t.text.data()});
            }
        }
        tables.endingMask_.push_back(mask);
    }
    tables.firstEnding_.push_back(static_cast<std::uint32_t>(tables.endings_.size()));

    // The state after a CR is the start state, except that a LF right after
    // the CR is passed over and a NUL ends that chance.
    const auto afterCr = static_cast<std::uint32_t>(states - 1);
    std::vector<std::uint32_t> startRow(go.begin(), go.begin() + tables.classes_);
    go.insert(go.end(), startRow.begin(), startRow.end());
    go[std::size_t{afterCr} * tables.classes_ + tables.byteClass_[static_cast<unsigned char>('\n')]] = 0;

    // A state that ends only texts needing no check of their letter case
    // gives nothing new when it is entered again from itself: it was entered
    // from another state earlier on the same line, which reported it (a run
    // of stars in a separator is one report, not one per star).
    auto reportsAgain = [&](std::uint32_t state, std::uint32_t target) {
        return state != target || std::any_of(ending[target].begin(), ending[target].end(), [&](std::uint32_t text) {
                   return !caseFree(tables.texts_[text]);
               });
    };
    tables.startRow_ = afterCr * tables.classes_;
    tables.next_.resize(go.size());
    for (std::uint32_t state = 0; state < states; ++state) {
        for (std::uint32_t cls = 0; cls < tables.classes_; ++cls) {
            std::size_t edge = std::size_t{state} * tables.classes_ + cls;
            std::uint32_t target = go[edge];
            bool flagged = !ending[target].empty() && reportsAgain(state, target);
            std::uint32_t value = target * tables.classes_ | (flagged ? hitFlag : 0);
            if (cls == crClass) value = tables.startRow_ | hitFlag;
            if (cls == nulClass) value = (state == afterCr ? 0 : state * tables.classes_) | hitFlag;
            tables.next_[edge] = value;
        }
    }
}

void LineMatcher::start(Stream& stream, std::string_view bytes, std::size_t begin, std::size_t end) {
    stream.bytes = reinterpret_cast<const unsigned char*>(bytes.data());
    stream.begin = begin;
    stream.position = begin;
    stream.end = end;
    stream.row = 0;
    stream.lines.clear();
    stream.found.clear();
    stream.flaggedCount = 0;
    if (stream.flaggedRoom < end - begin) {
        stream.flaggedRoom = end - begin;
        stream.flagged = std::make_unique_for_overwrite<Flagged[]>(stream.flaggedRoom);
    }
}

void LineMatcher::walk(Stream& stream, std::size_t steps) {
    const std::uint32_t* next = tables_.next_.data();
    const std::uint8_t* byteClass = tables_.byteClass_;
    Flagged* flagged = stream.flagged.get();
    std::size_t count = stream.flaggedCount;
    std::uint32_t row = stream.row;
    for (std::size_t at = stream.position, stop = at + steps; at < stop; ++at) {
        row = next[(row & ~hitFlag) + byteClass[stream.bytes[at]]];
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
    const std::uint32_t* next = tables_.next_.data();
    const std::uint8_t* byteClass = tables_.byteClass_;
    Stream& a = streams_[0];
    Stream& b = streams_[1];
    Stream& c = streams_[2];
    Stream& d = streams_[3];
    const unsigned char* bytesA = a.bytes + a.position;
    const unsigned char* bytesB = b.bytes + b.position;
    const unsigned char* bytesC = c.bytes + c.position;
    const unsigned char* bytesD = d.bytes + d.position;
    Flagged* flaggedA = a.flagged.get();
    Flagged* flaggedB = b.flagged.get();
    Flagged* flaggedC = c.flagged.get();
    Flagged* flaggedD = d.flagged.get();
    std::size_t countA = a.flaggedCount, countB = b.flaggedCount, countC = c.flaggedCount, countD = d.flaggedCount;
    std::uint32_t rowA = a.row, rowB = b.row, rowC = c.row, rowD = d.row;
    const auto atA = static_cast<std::uint32_t>(a.position), atB = static_cast<std::uint32_t>(b.position);
    const auto atC = static_cast<std::uint32_t>(c.position), atD = static_cast<std::uint32_t>(d.position);
    for (std::uint32_t step = 0; step < steps; ++step) {
        rowA = next[(rowA & ~hitFlag) + byteClass[bytesA[step]]];
        rowB = next[(rowB & ~hitFlag) + byteClass[bytesB[step]]];
        rowC = next[(rowC & ~hitFlag) + byteClass[bytesC[step]]];
        rowD = next[(rowD & ~hitFlag) + byteClass[bytesD[step]]];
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

void LineMatcher::report(Stream& stream, std::size_t at, std::uint32_t state, std::uint32_t& mask) {
    for (std::uint32_t k = tables_.firstEnding_[state]; k < tables_.firstEnding_[state + 1]; ++k) {
        const Ending& ending = tables_.endings_[k];
        if (ending.exactBytes != nullptr &&
            std::memcmp(stream.bytes + at + 1 - ending.length, ending.exactBytes, ending.length) != 0) {
            continue;
        }
        if (ending.text < tables_.maskedTexts_) {
            mask |= 1u << ending.text;
        } else if (stream.seenOnLine[ending.text] != stream.lineNumber) {
            stream.seenOnLine[ending.text] = stream.lineNumber;
            stream.found.push_back(ending.text);
        }
    }
}

// One line of the walked part with what was found on it.
inline void LineMatcher::endLine(Stream& stream, std::size_t lineBegin, std::size_t lineEnd, std::uint32_t mask,
                                 std::uint32_t firstFound, bool holdsNul) const {
    std::size_t length = lineEnd - lineBegin;
    if (length > 0 && !holdsNul && (tables_.emptyMask_ != 0 || !tables_.emptyTexts_.empty())) {
        mask |= tables_.emptyMask_;
        stream.found.insert(stream.found.end(), tables_.emptyTexts_.begin(), tables_.emptyTexts_.end());
    }
    char first = length > 0 ? static_cast<char>(stream.bytes[lineBegin]) : '\0';
    stream.lines.push_back({static_cast<std::uint32_t>(lineBegin), static_cast<std::uint32_t>(length), mask,
                            firstFound, static_cast<std::uint32_t>(stream.found.size()) - firstFound, holdsNul,
                            first, 0});
}

// The lines of the walked part with what was found on each, from its
// flagged steps alone: a CR ends a line (a LF right after it goes with it), a
// NUL marks its line, any other flagged step ends texts.
void LineMatcher::settle(Stream& stream) {
    const unsigned char* bytes = stream.bytes;
    std::size_t lineBegin = stream.begin;
    std::uint32_t firstFound = static_cast<std::uint32_t>(stream.found.size());
    std::uint32_t mask = 0;
    bool holdsNul = false;
    ++stream.lineNumber;
    for (std::size_t k = 0; k < stream.flaggedCount; ++k) {
        std::size_t at = stream.flagged[k].at;
        if (bytes[at] == '\r') {
            endLine(stream, lineBegin, at, mask, firstFound, holdsNul);
            lineBegin = at + 1;
            if (lineBegin < stream.end && bytes[lineBegin] == '\n') ++lineBegin;
            ++stream.lineNumber;
            firstFound = static_cast<std::uint32_t>(stream.found.size());
            mask = 0;
            holdsNul = false;
        } else if (bytes[at] == 0) {
            holdsNul = true;
        } else {
            auto state = static_cast<std::uint32_t>((std::uint64_t{stream.flagged[k].row & ~hitFlag} * tables_.classReciprocal_) >> 32);
            mask |= tables_.endingMask_[state];
            if (tables_.firstEnding_[state] != tables_.firstEnding_[state + 1]) report(stream, at, state, mask);
        }
    }
    if (lineBegin < stream.end) endLine(stream, lineBegin, stream.end, mask, firstFound, holdsNul);
}

void LineMatcher::matchBlock(std::string_view bytes) {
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
    }
}

LineMatcher::Found LineMatcher::match(std::string_view line) {
    start(single_, line, 0, line.size());
    walk(single_, line.size());
    settle(single_);
    if (single_.lines.empty()) return {};
    return {single_.lines[0].mask, std::span<const std::uint32_t>(single_.found.data(), single_.found.size())};
}

}  // namespace korvex
