#include "common/top_table.h"

#include <bit>

namespace korvex {

void TopIndex::clear() {
    owner_ = nullptr;
    size_ = 0;
    duplicateNames_ = false;
    firstHolding_.clear();
    entriesByCount_.clear();
}

void TopIndex::build(const std::vector<TopEntry>& entries) {
    clear();
    owner_ = &entries;
    size_ = entries.size();
    for (std::size_t k = 0; k < entries.size(); ++k) {
        if (!firstHolding_.emplace(entries[k].name, k).second) duplicateNames_ = true;
        mark(entries[k].count, k);
    }
}

std::size_t TopIndex::find(const std::string& name) const {
    auto found = firstHolding_.find(name);
    return found == firstHolding_.end() ? none : found->second;
}

std::size_t TopIndex::firstOfSmallestCount() const {
    if (entriesByCount_.empty()) return none;
    const auto& bits = entriesByCount_.begin()->second;
    for (std::size_t word = 0; word < bits.size(); ++word) {
        if (bits[word] != 0) return word * 64 + static_cast<std::size_t>(std::countr_zero(bits[word]));
    }
    return none;
}

void TopIndex::countChanged(std::size_t k, std::int32_t from, std::int32_t to) {
    unmark(from, k);
    mark(to, k);
}

void TopIndex::replaced(std::size_t k, const TopEntry& before, const TopEntry& after) {
    if (k == size_) {
        ++size_;
    } else {
        unmark(before.count, k);
        auto holding = firstHolding_.find(before.name);
        if (holding != firstHolding_.end() && holding->second == k) {
            firstHolding_.erase(holding);
            // With the same name further down, that entry now comes first.
            for (std::size_t later = k + 1; duplicateNames_ && later < owner_->size(); ++later) {
                if ((*owner_)[later].name == before.name) {
                    firstHolding_.emplace(before.name, later);
                    break;
                }
            }
        }
    }
    firstHolding_.emplace(after.name, k);
    mark(after.count, k);
}

void TopIndex::mark(std::int32_t count, std::size_t k) {
    if (count >= replaceableBelow) return;
    auto& bits = entriesByCount_[count];
    if (bits.size() <= k / 64) bits.resize(k / 64 + 1, 0);
    bits[k / 64] |= std::uint64_t{1} << (k % 64);
}

void TopIndex::unmark(std::int32_t count, std::size_t k) {
    if (count >= replaceableBelow) return;
    auto group = entriesByCount_.find(count);
    if (group == entriesByCount_.end() || group->second.size() <= k / 64) return;
    auto& bits = group->second;
    bits[k / 64] &= ~(std::uint64_t{1} << (k % 64));
    for (std::uint64_t word : bits) {
        if (word != 0) return;
    }
    entriesByCount_.erase(group);
}

}  // namespace korvex
