#include "common/top_table.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/bytes.h"

namespace korvex {
namespace {

// Eight bytes at a time, each word mixed in with a multiplication, so that
// the low bits used for a slot depend on every byte. The last word is the
// last eight bytes, overlapping the one before; a name shorter than that is
// read byte by byte.
std::uint64_t wideHashOf(std::string_view name) {
    std::uint64_t hash = (name.size() + 1) * 0x9e3779b97f4a7c15ull;
    auto mixIn = [&](std::uint64_t word) {
        hash = (hash ^ word) * 0xff51afd7ed558ccdull;
        hash ^= hash >> 32;
    };
    auto wordAt = [&](std::size_t at) {
        std::uint64_t word;
        std::memcpy(&word, name.data() + at, 8);
        return word;
    };
    if (name.size() < 8) {
        std::uint64_t word = 0;
        for (std::size_t k = 0; k < name.size(); ++k) word |= std::uint64_t{static_cast<unsigned char>(name[k])} << (8 * k);
        mixIn(word);
    } else {
        for (std::size_t at = 0; at + 8 < name.size(); at += 8) mixIn(wordAt(at));
        mixIn(wordAt(name.size() - 8));
    }
    hash *= 0xc4ceb9fe1a85ec53ull;
    return hash ^ (hash >> 29);
}

std::size_t firstBit(const std::vector<std::uint64_t>& bits) {
    for (std::size_t word = 0; word < bits.size(); ++word) {
        if (bits[word] != 0) return word * 64 + static_cast<std::size_t>(std::countr_zero(bits[word]));
    }
    return TopIndex::none;
}

}  // namespace

std::uint32_t TopIndex::hashOf(std::string_view name) { return static_cast<std::uint32_t>(wideHashOf(name)); }

void TopIndex::clear() {
    owner_ = nullptr;
    size_ = 0;
    duplicateNames_ = false;
    slots_.clear();
    hashes_.clear();
    for (Bits& bits : countsFrom0_) bits.clear();
    holding_.fill(0);
    negativeCounts_.clear();
}

void TopIndex::build(const std::vector<TopEntry>& entries) {
    clear();
    owner_ = &entries;
    size_ = entries.size();
    rehash();
    for (std::size_t k = 0; k < entries.size(); ++k) mark(entries[k].count, k);
}

// Every name into fresh slots, four for each entry the table may come to
// hold; a name held twice keeps its first entry.
void TopIndex::rehash() {
    std::size_t room = std::bit_ceil(std::max<std::size_t>(4 * owner_->size(), 64));
    slots_.assign(room, Slot{});
    hashes_.resize(owner_->size());
    for (std::size_t k = 0; k < owner_->size(); ++k) {
        hashes_[k] = hashOf((*owner_)[k].name);
        if (find((*owner_)[k].name, hashes_[k]) == none) {
            insertName(k);
        } else {
            duplicateNames_ = true;
        }
    }
}

std::size_t TopIndex::find(std::string_view name, std::uint32_t hash) const {
    if (slots_.empty()) return none;
    std::size_t mask = slots_.size() - 1;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
        const Slot& slot = slots_[at];
        if (slot.entry == 0) return none;
        if (slot.hash == hash && sameBytes((*owner_)[slot.entry - 1].name, name)) return slot.entry - 1;
    }
}

void TopIndex::insertName(std::size_t k) {
    if (8 * size_ > 3 * slots_.size()) {
        rehash();
        return;
    }
    std::size_t mask = slots_.size() - 1;
    std::uint32_t hash = hashes_[k];
    std::size_t at = hash & mask;
    while (slots_[at].entry != 0) at = (at + 1) & mask;
    slots_[at] = Slot{static_cast<std::uint32_t>(k + 1), hash};
}

// The slot is emptied and the slots after it in its run moved back where
// their searches would pass the emptied one, so that no search stops early
// and no marker of a freed slot is needed.
bool TopIndex::removeName(std::size_t k) {
    std::size_t mask = slots_.size() - 1;
    std::size_t at = hashes_[k] & mask;
    for (; slots_[at].entry != k + 1; at = (at + 1) & mask) {
        if (slots_[at].entry == 0) return false;
    }
    for (std::size_t next = (at + 1) & mask; slots_[next].entry != 0; next = (next + 1) & mask) {
        std::size_t home = slots_[next].hash & mask;
        // Whether home lies cyclically after the emptied slot, up to next.
        bool staysPut = ((home - at - 1) & mask) < ((next - at) & mask);
        if (staysPut) continue;
        slots_[at] = slots_[next];
        at = next;
    }
    slots_[at] = Slot{};
    return true;
}

std::size_t TopIndex::firstOfSmallestCount() const {
    for (const auto& [count, bits] : negativeCounts_) {
        std::size_t k = firstBit(bits);
        if (k != none) return k;
    }
    for (std::size_t count = 0; count < countsFrom0_.size(); ++count) {
        if (holding_[count] > 0) return firstBit(countsFrom0_[count]);
    }
    return none;
}

void TopIndex::appended(std::size_t k, std::uint32_t hash) {
    ++size_;
    hashes_.push_back(hash);
    insertName(k);
    mark((*owner_)[k].count, k);
}

void TopIndex::replaced(std::size_t k, std::int32_t countBefore, std::string_view nameBefore, std::uint32_t hash) {
    if (removeName(k) && duplicateNames_) {
        // With the same name further down, that entry now comes first.
        for (std::size_t later = k + 1; later < owner_->size(); ++later) {
            if ((*owner_)[later].name == nameBefore) {
                insertName(later);
                break;
            }
        }
    }
    hashes_[k] = hash;
    insertName(k);
    countChanged(k, countBefore, (*owner_)[k].count);
}

TopIndex::Bits* TopIndex::bitsFor(std::int32_t count, bool create) {
    if (count >= 0) return &countsFrom0_[static_cast<std::size_t>(count)];
    auto group = negativeCounts_.find(count);
    if (group != negativeCounts_.end()) return &group->second;
    return create ? &negativeCounts_[count] : nullptr;
}

void TopIndex::mark(std::int32_t count, std::size_t k) {
    if (count >= replaceableBelow) return;
    Bits& bits = *bitsFor(count, true);
    if (bits.size() <= k / 64) bits.resize(k / 64 + 1, 0);
    bits[k / 64] |= std::uint64_t{1} << (k % 64);
    if (count >= 0) ++holding_[static_cast<std::size_t>(count)];
}

void TopIndex::unmark(std::int32_t count, std::size_t k) {
    if (count >= replaceableBelow) return;
    Bits* bits = bitsFor(count, false);
    if (bits == nullptr || bits->size() <= k / 64) return;
    (*bits)[k / 64] &= ~(std::uint64_t{1} << (k % 64));
    if (count >= 0) {
        --holding_[static_cast<std::size_t>(count)];
    } else if (firstBit(*bits) == none) {
        negativeCounts_.erase(count);
    }
}

}  // namespace korvex
