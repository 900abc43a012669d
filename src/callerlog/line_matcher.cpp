#include "callerlog/line_matcher.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace korvex {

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
        stream.checks = std::make_unique_for_overwrite<Check[]>(stream.flaggedRoom + 1);
    }
}

template <class Row>
void LineMatcher::walk(const Transitions<Row>& transitions, Stream& stream, std::size_t steps) {
    const auto& column = transitions.column;
    Flagged* out = stream.flagged.get() + stream.flaggedCount;
    std::int64_t row = stream.row;
    const auto first = static_cast<std::uint32_t>(stream.position - stream.begin);
    const unsigned char* bytes = stream.bytes + stream.position;
    for (std::uint32_t step = 0; step < steps; ++step) {
        row = column[bytes[step]][row];
        *out = Flagged::of(first + step, row);
        out += static_cast<std::uint64_t>(row) >> 63;
    }
    stream.row = static_cast<std::int32_t>(row);
    stream.flaggedCount = static_cast<std::size_t>(out - stream.flagged.get());
    stream.position += steps;
}

// The four walks from the beginnings of their parts, one byte each in turn:
// their look-ups do not wait for each other.
template <class Row>
void LineMatcher::walkSideBySide(const Transitions<Row>& transitions, std::size_t steps) {
    static_assert(streams == 4);
    const auto& column = transitions.column;
    Stream& a = streams_[0];
    Stream& b = streams_[1];
    Stream& c = streams_[2];
    Stream& d = streams_[3];
    const unsigned char* bytesA = a.bytes + a.begin;
    const unsigned char* bytesB = b.bytes + b.begin;
    const unsigned char* bytesC = c.bytes + c.begin;
    const unsigned char* bytesD = d.bytes + d.begin;
    Flagged* outA = a.flagged.get();
    Flagged* outB = b.flagged.get();
    Flagged* outC = c.flagged.get();
    Flagged* outD = d.flagged.get();
    std::int64_t rowA = a.row, rowB = b.row, rowC = c.row, rowD = d.row;
    for (std::uint32_t step = 0; step < steps; ++step) {
        rowA = column[bytesA[step]][rowA];
        rowB = column[bytesB[step]][rowB];
        rowC = column[bytesC[step]][rowC];
        rowD = column[bytesD[step]][rowD];
        *outA = Flagged::of(step, rowA);
        *outB = Flagged::of(step, rowB);
        *outC = Flagged::of(step, rowC);
        *outD = Flagged::of(step, rowD);
        outA += static_cast<std::uint64_t>(rowA) >> 63;
        outB += static_cast<std::uint64_t>(rowB) >> 63;
        outC += static_cast<std::uint64_t>(rowC) >> 63;
        outD += static_cast<std::uint64_t>(rowD) >> 63;
    }
    Flagged* outs[] = {outA, outB, outC, outD};
    std::int64_t rows[] = {rowA, rowB, rowC, rowD};
    for (int k = 0; k < streams; ++k) {
        Stream& stream = streams_[k];
        stream.row = static_cast<std::int32_t>(rows[k]);
        stream.flaggedCount = static_cast<std::size_t>(outs[k] - stream.flagged.get());
        stream.position = stream.begin + steps;
    }
}

void LineMatcher::walk(Stream& stream, std::size_t steps) {
    if (tables_.narrow_.next.empty()) {
        walk(tables_.wide_, stream, steps);
    } else {
        walk(tables_.narrow_, stream, steps);
    }
}

// The mask bits of the texts a state ends that need more than its mask:
// those whose letter case matches; the listed ones are added to the line's
// list, each once.
std::uint32_t LineMatcher::report(Stream& stream, std::size_t at, std::uint32_t state, std::uint64_t lineNumber) {
    std::uint32_t mask = 0;
    for (std::uint32_t k = tables_.firstEnding_[state]; k < tables_.firstEnding_[state + 1]; ++k) {
        const Ending& ending = tables_.endings_[k];
        if (ending.exactBytes != nullptr &&
            std::memcmp(stream.bytes + at + 1 - ending.length, ending.exactBytes, ending.length) != 0) {
            continue;
        }
        if (ending.text < tables_.maskedTexts_) {
            mask |= 1u << ending.text;
        } else if (stream.seenOnLine[ending.text] != lineNumber) {
            stream.seenOnLine[ending.text] = lineNumber;
            stream.found.push_back(ending.text);
        }
    }
    return mask;
}

// The lines of the walked part with what was found on each, from its
// flagged steps alone: a CR ends a line (a LF right after it goes with it), a
// NUL marks its line, any other flagged step ends texts. Which of these a
// step is follows no pattern, so the steps are worked without branching on
// them: each step writes out its line as it stands and only a CR moves on to
// the next line; a step that needs a check is written down for a second pass.
void LineMatcher::settle(Stream& stream) {
    if (tables_.emptyMask_ != 0 || !tables_.emptyTexts_.empty()) {
        settle<true>(stream);
    } else {
        settle<false>(stream);
    }
}

// As settle, with empty texts to add to the lines or without.
template <bool withEmptyTexts>
void LineMatcher::settle(Stream& stream) {
    const unsigned char* bytes = stream.bytes;
    const std::size_t end = stream.end;
    const Tables& tables = tables_;
    const bool listedEmpty = withEmptyTexts && !tables.emptyTexts_.empty();
    const std::uint32_t emptyMask = tables.emptyMask_;
    const std::int32_t startRow = tables.startRow_;
    const std::int32_t nulRow = tables.nulRow_;
    // Copies of the tables' fields the loop needs: its stores of whole words
    // could otherwise be taken for changes to them.
    const std::int64_t quietRow = tables.quietRow_;
    const std::uint64_t reciprocal = tables.classReciprocal_;
    const std::uint32_t* endingMask = tables.endingMask_.data();
    const std::uint8_t* checked = tables.checked_.data();
    const Flagged* flagged = stream.flagged.get();
    const auto begin = static_cast<std::uint32_t>(stream.begin);
    stream.lines.resize(stream.flaggedCount + 1);
    LineSpan* line = stream.lines.data();
    Check* check = stream.checks.get();
    std::uint32_t lineBegin = begin;
    std::uint32_t lineIndex = 0;
    std::uint32_t mask = 0;
    bool holdsNul = false;
    // The line from lineBegin up to at, written as three words, with nothing
    // found on it yet and its first byte (NUL when it is empty), in no run;
    // a line that holds bytes that were worked out holds the empty texts.
    static_assert(offsetof(LineSpan, length) == 4 && offsetof(LineSpan, mask) == 8 &&
                  offsetof(LineSpan, firstFound) == 12 && offsetof(LineSpan, foundCount) == 16 &&
                  offsetof(LineSpan, holdsNul) == 20 && offsetof(LineSpan, first) == 21 &&
                  offsetof(LineSpan, plainRun) == 22 && sizeof(LineSpan) == 24);
    auto write = [&](std::uint32_t at) {
        const std::uint32_t length = at - lineBegin;
        const std::uint32_t worked = withEmptyTexts && length > 0 && !holdsNul;
        const std::uint64_t where = std::uint64_t{length} << 32 | lineBegin;
        const std::uint64_t what = mask | (emptyMask & (0 - worked));
        const std::uint64_t first = std::uint64_t{bytes[lineBegin]} & (0 - std::uint64_t{length > 0});
        const std::uint64_t nul = (withEmptyTexts ? std::uint64_t{holdsNul} << 32 : 0) | first << 40;
        auto* to = reinterpret_cast<unsigned char*>(line);
        std::memcpy(to, &where, 8);
        std::memcpy(to + 8, &what, 8);
        std::memcpy(to + 16, &nul, 8);
    };
    for (std::size_t k = 0, count = stream.flaggedCount; k < count; ++k) {
        const std::uint32_t at = begin + flagged[k].at();
        const std::int32_t row = flagged[k].row();
        const std::uint32_t cr = row == startRow;
        const std::uint32_t state = Tables::stateOf(row, quietRow, reciprocal);
        mask |= endingMask[state];
        *check = Check::of(k, lineIndex);
        check += checked[state];
        if (withEmptyTexts) holdsNul = holdsNul | (row == nulRow);
        write(at);
        if (listedEmpty) {
            *check = Check::of(none, lineIndex);
            check += cr;
        }
        // Arithmetic rather than choices, so that nothing branches on cr.
        const std::uint32_t next = at + 1;
        const std::uint32_t lineFeed = bytes[next < end ? next : at] == '\n';
        line += cr;
        lineIndex += cr;
        lineBegin += cr * (next + lineFeed - lineBegin);
        mask &= cr - 1;
        if (withEmptyTexts) holdsNul = holdsNul & !cr;
    }
    if (lineBegin < end) {
        write(static_cast<std::uint32_t>(end));
        if (listedEmpty) *check++ = Check::of(none, lineIndex);
        ++line;
    }
    stream.lines.resize(static_cast<std::size_t>(line - stream.lines.data()));
    settleChecks(stream, stream.checks.get(), check);
    stream.lineNumber += lineIndex + 1;
}

// The second pass: the checks in order, each adding to its line.
void LineMatcher::settleChecks(Stream& stream, const Check* first, const Check* last) {
    const std::uint64_t firstLineNumber = stream.lineNumber + 1;
    for (const Check* check = first; check != last; ++check) {
        LineSpan& line = stream.lines[check->line()];
        const auto found = static_cast<std::uint32_t>(stream.found.size());
        if (line.foundCount == 0) line.firstFound = found;
        if (check->step() != none) {
            const Flagged step = stream.flagged[check->step()];
            if (step.row() == tables_.nulRow_) {
                line.holdsNul = true;
            } else {
                line.mask |= report(stream, stream.begin + step.at(), stateOf(step.row()), firstLineNumber + check->line());
            }
        } else if (line.length > 0 && !line.holdsNul) {
            stream.found.insert(stream.found.end(), tables_.emptyTexts_.begin(), tables_.emptyTexts_.end());
        }
        line.foundCount = static_cast<std::uint32_t>(stream.found.size()) - line.firstFound;
    }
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
    if (tables_.narrow_.next.empty()) {
        walkSideBySide(tables_.wide_, together);
    } else {
        walkSideBySide(tables_.narrow_, together);
    }
    for (Stream& stream : streams_) {
        walk(stream, stream.end - stream.position);
        settle(stream);
    }
}

// Expects a single line without a CR, since the mask is taken from the first line only. The
// returned span points into single_ and holds until the next call of match.
LineMatcher::Found LineMatcher::match(std::string_view line) {
    start(single_, line, 0, line.size());
    walk(single_, line.size());
    settle(single_);
    // Zero bytes produce no line, so an empty line matches nothing, not even the empty texts.
    if (single_.lines.empty()) return {};
    return {single_.lines[0].mask, std::span<const std::uint32_t>(single_.found.data(), single_.found.size())};
}

}  // namespace korvex
