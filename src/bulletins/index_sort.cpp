/*
 * Sorts record numbers by their keys while the records stay where they are. Callers first number
 * the index with fillIndex, then sort it ascending, and call reverseIndex when they want the
 * largest key first. Both sorts run through the one sortIndex engine and differ only in how they
 * compare two keys. Index and keys need at least n + 1 elements, because position 0 is skipped.
 */
#include "bulletins/index_sort.h"

#include <array>
#include <bit>
#include <utility>

namespace korvex {
namespace {

struct Bounds {
    int low;
    int high;
};

// Smaller part first keeps the depth below log2(n) + 1.
constexpr std::size_t stackCapacity = 40;

// Non-recursive quicksort over index[1..n]. compare(a, b) compares the keys of
// records a and b: negative, zero or positive.
template <class Compare>
void sortIndex(SortIndex& index, int n, Compare compare) {
    auto at = [&](int position) -> int& { return index[static_cast<std::size_t>(position)]; };
    std::array<Bounds, stackCapacity> stack;
    std::size_t depth = 1;
    // With n of 0 or 1 this range is already finished, so the function returns without comparing
    // anything.
    stack[0] = {1, n};
    while (true) {
        Bounds& top = stack[depth - 1];
        if (top.high <= top.low) {
            if (--depth == 0) return;
            continue;
        }
        const int low = top.low;
        const int high = top.high;
        int l = low;
        int h = high;
        int m = (low + high) / 2;
        // After these three swaps the keys at l, m and h are in ascending order. The middle one is
        // the pivot, and the outer two stop the first scans inside the range.
        if (compare(at(m), at(h)) > 0) std::swap(at(m), at(h));
        if (compare(at(l), at(h)) > 0) std::swap(at(l), at(h));
        if (compare(at(l), at(m)) > 0) std::swap(at(l), at(m));
        while (true) {
            // m follows the pivot when a swap moves it, so this reads the same record in each
            // round. The scans below stop at equal keys too, so records with equal keys may change
            // places.
            const int pivot = at(m);
            while (compare(at(l), pivot) < 0) ++l;
            while (compare(at(h), pivot) > 0) --h;
            if (h < l) break;
            std::swap(at(l), at(h));
            if (m == l) {
                m = h;
            } else if (m == h) {
                m = l;
            }
            ++l;
            --h;
            if (h < l) break;
        }
        // The parts can be empty: two records with different keys end with l = 2 and h = 0, which
        // makes h - low negative.
        const int leftSize = std::max(0, h - low);
        const int rightSize = std::max(0, high - l);
        if (rightSize >= leftSize) {
            // The larger part replaces the current range and the smaller one goes on top, to be
            // sorted next. That order is what keeps the stack within its capacity.
            top = {l, high};
            stack[depth++] = {low, h};
        } else {
            top = {low, h};
            stack[depth++] = {l, high};
        }
    }
}

template <class Key>
int compareValues(Key a, Key b) {
    // Comparing instead of subtracting avoids overflow for keys far apart.
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Maps a float's bits to an integer with the same order: negatives below
// positives, -0 below +0, infinities beyond every finite value.
std::int32_t orderedBits(float value) {
    auto bits = std::bit_cast<std::int32_t>(value);
    // Negative floats grow in bits as they fall in value, so their lower 31 bits are flipped: -0
    // becomes -1, just below the 0 of +0. A NaN gets a fixed place as well, so the scans still
    // end.
    return bits < 0 ? bits ^ 0x7FFFFFFF : bits;
}

}  // namespace

void fillIndex(SortIndex& index, int n) {
    for (int k = 1; k <= n; ++k) index[static_cast<std::size_t>(k)] = k;
}

void reverseIndex(SortIndex& index, int n) {
    // With n = 5 positions 1 and 5, then 2 and 4, change places and 3 stays. Records with equal
    // keys are turned round too.
    for (int k = 1; k <= n / 2; ++k) {
        std::swap(index[static_cast<std::size_t>(k)], index[static_cast<std::size_t>(n + 1 - k)]);
    }
}

void sortIndexInt(const std::vector<std::int32_t>& keys, SortIndex& index, int n) {
    sortIndex(index, n, [&](int a, int b) {
        return compareValues(keys[static_cast<std::size_t>(a)], keys[static_cast<std::size_t>(b)]);
    });
}

void sortIndexSingle(const std::vector<float>& keys, SortIndex& index, int n) {
    sortIndex(index, n, [&](int a, int b) {
        return compareValues(orderedBits(keys[static_cast<std::size_t>(a)]),
                             orderedBits(keys[static_cast<std::size_t>(b)]));
    });
}

}  // namespace korvex
