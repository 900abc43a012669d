#include "callerlog/line_matcher.h"

#include <deque>

#include "common/bytes.h"
#include "common/failure.h"

namespace korvex {
namespace {

bool isUpperCase(std::string_view text) { return upper(text) == text; }

}  // namespace

LineMatcher::LineMatcher(const std::vector<Text>& texts) : texts_(texts), seenOnLine_(texts.size(), 0) { build(); }

void LineMatcher::build() {
    // Texts that take part in the automaton, upper-cased. A text looked for in
    // the upper-cased line that holds a lower-case letter is never found.
    std::vector<std::uint32_t> members;
    bool used[256] = {};
    for (std::uint32_t k = 0; k < texts_.size(); ++k) {
        const Text& text = texts_[k];
        if (text.text.empty()) {
            emptyTexts_.push_back(k);
            continue;
        }
        if (text.ignoreCase && !isUpperCase(text.text)) continue;
        members.push_back(k);
        for (char c : upper(text.text)) used[static_cast<unsigned char>(c)] = true;
    }
    std::uint8_t foldedClass[256] = {};
    for (int c = 0; c < 256; ++c) {
        if (used[c]) foldedClass[c] = static_cast<std::uint8_t>(classes_++);
    }
    for (int c = 0; c < 256; ++c) byteClass_[c] = foldedClass[static_cast<unsigned char>(upperChar(static_cast<char>(c)))];

    // The trie: goto[state * classes + class], none where there is no edge.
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
    std::size_t states = own.size();
    if (states * classes_ >= hitFlag) fail(situation::outOfMemory, "too many tally texts");

    // Breadth first: failure links, full transitions, output chains that run
    // on into the chain of the failure state.
    std::vector<std::uint32_t> failure(states, 0);
    firstOutput_.assign(states, none);
    std::deque<std::uint32_t> queue;
    auto linkOutputs = [&](std::uint32_t state) {
        std::uint32_t chain = firstOutput_[failure[state]];
        for (auto k = own[state].size(); k-- > 0;) {
            outputs_.push_back({own[state][k], chain});
            chain = static_cast<std::uint32_t>(outputs_.size() - 1);
        }
        firstOutput_[state] = chain;
    };
    linkOutputs(0);
    for (std::uint32_t cls = 0; cls < classes_; ++cls) {
        std::uint32_t& target = go[cls];
        if (target == none) {
            target = 0;
        } else {
            failure[target] = 0;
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

    next_.resize(go.size());
    for (std::size_t edge = 0; edge < go.size(); ++edge) {
        std::uint32_t target = go[edge];
        next_[edge] = target * classes_ | (firstOutput_[target] != none ? hitFlag : 0);
    }
}

void LineMatcher::report(std::string_view line, std::size_t end, std::uint32_t state) {
    for (std::uint32_t k = firstOutput_[state]; k != none; k = outputs_[k].next) {
        std::uint32_t number = outputs_[k].text;
        if (seenOnLine_[number] == lineNumber_) continue;
        const Text& text = texts_[number];
        if (!text.ignoreCase && line.substr(end + 1 - text.text.size(), text.text.size()) != text.text) continue;
        seenOnLine_[number] = lineNumber_;
        found_.push_back(number);
    }
}

const std::vector<std::uint32_t>& LineMatcher::match(std::string_view line) {
    ++lineNumber_;
    found_.clear();
    if (line.empty()) return found_;
    found_.insert(found_.end(), emptyTexts_.begin(), emptyTexts_.end());
    const auto* bytes = reinterpret_cast<const unsigned char*>(line.data());
    const std::uint32_t* next = next_.data();
    std::uint32_t row = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        row = next[(row & ~hitFlag) + byteClass_[bytes[i]]];
        if (row & hitFlag) report(line, i, (row & ~hitFlag) / classes_);
    }
    return found_;
}

}  // namespace korvex
