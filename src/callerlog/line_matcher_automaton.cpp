#include "callerlog/line_matcher.h"
// The matcher's automaton, built once per run from the texts: byte classes,
// the trie with its failure links, the texts each state ends, and the states
// numbered and twinned as the walk takes them (line_matcher.cpp walks it).

#include <algorithm>
#include <deque>
#include <limits>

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
    numberStates(tables, go, ending, crClass, nulClass);
}

// The automaton's states as the walk takes them. A state that ends only
// texts needing no check of their letter case gives nothing new when it is
// entered again from itself: it was entered from another state earlier on
// the same line, which reported it (a run of stars in a separator is one
// report, not one per star). Such a state gets a quiet twin with the same
// transitions, entered instead of it from itself and from the twin. Besides
// the trie's states there are the state after a CR (the start state, except
// that a LF right after the CR is passed over) and the state after a NUL (the
// start state: what a line with NUL bytes holds is not worked out here).
//
// The states that are reported when entered (the two after a CR and a NUL,
// and those that end texts) are numbered first, before quietRow_ / classes,
// so that a walk tells a flagged step by its row alone.
void LineMatcher::numberStates(Tables& tables, const std::vector<std::uint32_t>& go,
                               const std::vector<std::vector<std::uint32_t>>& ending, std::uint32_t crClass,
                               std::uint32_t nulClass) {
    const std::uint32_t classes = tables.classes_;
    const auto trieStates = static_cast<std::uint32_t>(ending.size());
    auto quietAgain = [&](std::uint32_t state) {
        return std::all_of(ending[state].begin(), ending[state].end(),
                           [&](std::uint32_t text) { return caseFree(tables.texts_[text]); });
    };
    // Kinds of states: the trie's, the twins (of the trie state twinOf[k]),
    // the one after a CR, the one after a NUL.
    std::vector<std::uint32_t> twin(trieStates, none);
    std::vector<std::uint32_t> twinOf;
    for (std::uint32_t state = 0; state < trieStates; ++state) {
        const std::uint32_t* row = &go[std::size_t{state} * classes];
        if (!ending[state].empty() && quietAgain(state) && std::find(row, row + classes, state) != row + classes) {
            twin[state] = trieStates + static_cast<std::uint32_t>(twinOf.size());
            twinOf.push_back(state);
        }
    }
    const std::uint32_t afterCr = trieStates + static_cast<std::uint32_t>(twinOf.size());
    const std::uint32_t afterNul = afterCr + 1;
    const std::uint32_t states = afterNul + 1;
    if (std::uint64_t{states} * classes > mostRows) fail(situation::outOfMemory, "too many texts to look for");
    auto flagged = [&](std::uint32_t state) {
        return state >= afterCr || (state < trieStates && !ending[state].empty());
    };

    // Numbers: the flagged states, then the quiet ones in order (the start
    // state first).
    std::vector<std::uint32_t> number(states);
    std::uint32_t given = 0;
    for (bool flaggedPass : {true, false}) {
        if (!flaggedPass) tables.quietRow_ = given * classes;
        for (std::uint32_t state = 0; state < states; ++state) {
            if (flagged(state) == flaggedPass) number[state] = given++;
        }
    }
    auto relative = [&](std::uint32_t state) {
        return static_cast<std::int32_t>(number[state] * classes) - static_cast<std::int32_t>(tables.quietRow_);
    };
    tables.startRow_ = relative(afterCr);
    tables.nulRow_ = relative(afterNul);

    // A trie state's transition; a transition of a state into itself goes to
    // its twin, if it has one.
    auto target = [&](std::uint32_t from, std::uint32_t cls) {
        std::uint32_t to = go[std::size_t{from} * classes + cls];
        return to == from && twin[to] != none ? twin[to] : to;
    };
    std::vector<std::int32_t> next(std::size_t{states} * classes, 0);
    tables.endingMask_.assign(states, 0);
    tables.checked_.assign(states, 0);
    tables.firstEnding_.assign(states + 1, 0);
    std::vector<std::vector<std::uint32_t>> endingOf(states);
    for (std::uint32_t state = 0; state < states; ++state) {
        std::int32_t* row = &next[std::size_t{number[state]} * classes];
        for (std::uint32_t cls = 0; cls < classes; ++cls) {
            std::uint32_t to = 0;
            if (state < trieStates) {
                to = target(state, cls);
            } else if (state < afterCr) {
                to = target(twinOf[state - trieStates], cls);  // into the trie state itself: this twin
            } else {
                to = go[cls];
            }
            if (cls == crClass) to = afterCr;
            if (cls == nulClass) to = afterNul;
            row[cls] = relative(to);
        }
        if (state < trieStates) endingOf[number[state]] = ending[state];
    }
    // After a CR, a LF is passed over.
    next[number[afterCr] * classes + tables.byteClass_[static_cast<unsigned char>('\n')]] = relative(0);

    for (std::uint32_t state = 0; state < states; ++state) {
        std::uint32_t mask = 0;
        tables.firstEnding_[state] = static_cast<std::uint32_t>(tables.endings_.size());
        for (std::uint32_t text : endingOf[state]) {
            const Text& t = tables.texts_[text];
            if (text < tables.maskedTexts_ && caseFree(t)) {
                mask |= 1u << text;
            } else {
                tables.endings_.push_back({text, static_cast<std::uint32_t>(t.text.size()), caseFree(t) ? nullptr : t.text.data()});
            }
        }
        tables.endingMask_[state] = mask;
        tables.checked_[state] = tables.endings_.size() != tables.firstEnding_[state];
    }
    tables.checked_[number[afterNul]] = 1;  // a NUL marks its line in the second pass
    tables.firstEnding_[states] = static_cast<std::uint32_t>(tables.endings_.size());
    auto fill = [&](auto& transitions) {
        transitions.next.assign(next.begin(), next.end());
        for (int c = 0; c < 256; ++c) {
            transitions.column[c] = transitions.next.data() + tables.quietRow_ + tables.byteClass_[c];
        }
    };
    const auto narrowest = std::numeric_limits<std::int16_t>::min();
    const auto widest = std::numeric_limits<std::int16_t>::max();
    if (-static_cast<std::int64_t>(tables.quietRow_) >= narrowest &&
        static_cast<std::int64_t>(next.size()) - tables.quietRow_ <= widest) {
        fill(tables.narrow_);
    } else {
        fill(tables.wide_);
    }
}

}  // namespace korvex
