#pragma once
// The top tables: ordered entries of a name and a count, with a look-up
// structure beside them for the add-one rule.
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace korvex {

struct TopEntry {
    std::string name;
    std::int32_t count = 0;
};

// Where each name stands and which entries hold each count below 10, so that
// the add-one rule finds the entry it counts or replaces without searching
// the table. It describes the entries it was built for; a copy starts empty,
// and one that does not fit the entries (another table, another size) is
// built again on its next use. Entries changed in place by anything but the
// add-one rule need clear().
class TopIndex {
public:
    static constexpr std::size_t none = static_cast<std::size_t>(-1);
    static constexpr std::int32_t replaceableBelow = 10;

    TopIndex() = default;
    TopIndex(const TopIndex&) {}
    TopIndex& operator=(const TopIndex&) {
        clear();
        return *this;
    }

    void clear();
    bool fits(const std::vector<TopEntry>& entries) const { return owner_ == &entries && size_ == entries.size(); }
    void build(const std::vector<TopEntry>& entries);

    // The hash the index keeps a name under.
    static std::uint32_t hashOf(std::string_view name);
    // The first entry holding the name, or none; hash is the name's hash.
    std::size_t find(std::string_view name, std::uint32_t hash) const;
    std::size_t find(std::string_view name) const { return find(name, hashOf(name)); }
    // The first entry of the smallest count below 10, or none.
    std::size_t firstOfSmallestCount() const;

    // Entry k went from one count to another. Counts of 10 and more are not
    // marked: most changes are between them, or from a count to the same.
    void countChanged(std::size_t k, std::int32_t from, std::int32_t to) {
        if (from == to || (from >= replaceableBelow && to >= replaceableBelow)) return;
        unmark(from, k);
        mark(to, k);
    }
    // Entry k was added after the others, with a name no other entry holds,
    // whose hash is given.
    void appended(std::size_t k, std::uint32_t hash);
    // Entry k took the place of another entry, of the count given, with a
    // name of the given hash that no other entry holds. The name it held is
    // needed only while holdsDuplicateNames().
    void replaced(std::size_t k, std::int32_t countBefore, std::string_view nameBefore, std::uint32_t hash);
    // Some name stands in more than one entry (a hand-edited file).
    bool holdsDuplicateNames() const { return duplicateNames_; }

private:
    using Bits = std::vector<std::uint64_t>;  // one bit per entry, in table order
    // A slot of the open addressing over the names: entry number + 1 (0 when
    // empty) and the low bits of the name's hash, which place it and spare
    // most name comparisons.
    struct Slot {
        std::uint32_t entry = 0;
        std::uint32_t hash = 0;
    };

    void mark(std::int32_t count, std::size_t k);
    void unmark(std::int32_t count, std::size_t k);
    Bits* bitsFor(std::int32_t count, bool create);
    void insertName(std::size_t k);
    bool removeName(std::size_t k);  // false: k did not hold its name first
    void rehash();

    const std::vector<TopEntry>* owner_ = nullptr;
    std::size_t size_ = 0;
    bool duplicateNames_ = false;
    std::vector<Slot> slots_;
    std::vector<std::uint32_t> hashes_;  // of each entry's name
    std::array<Bits, replaceableBelow> countsFrom0_;    // counts 0 to 9
    std::array<std::size_t, replaceableBelow> holding_{};  // entries in each of them
    std::map<std::int32_t, Bits> negativeCounts_;      // as a hand-edited file may hold them
};

struct TopTable {
    std::size_t capacity;
    std::vector<TopEntry> entries;  // entry k is entries[k - 1]
    TopIndex index{};               // kept by the add-one rule
};

}  // namespace korvex
