#pragma once
// The top tables: ordered entries of a name and a count, with a look-up
// structure beside them for the add-one rule.
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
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

    // The first entry holding the name, or none.
    std::size_t find(const std::string& name) const;
    // The first entry of the smallest count below 10, or none.
    std::size_t firstOfSmallestCount() const;

    // Entry k went from one count to another.
    void countChanged(std::size_t k, std::int32_t from, std::int32_t to);
    // Entry k now holds another name and the count 1 (k may be a new last entry).
    void replaced(std::size_t k, const TopEntry& before, const TopEntry& after);

private:
    void mark(std::int32_t count, std::size_t k);
    void unmark(std::int32_t count, std::size_t k);

    const std::vector<TopEntry>* owner_ = nullptr;
    std::size_t size_ = 0;
    bool duplicateNames_ = false;
    std::unordered_map<std::string, std::size_t> firstHolding_;
    std::map<std::int32_t, std::vector<std::uint64_t>> entriesByCount_;  // counts below 10, bits in table order
};

struct TopTable {
    std::size_t capacity;
    std::vector<TopEntry> entries;  // entry k is entries[k - 1]
    TopIndex index{};               // kept by the add-one rule
};

}  // namespace korvex
