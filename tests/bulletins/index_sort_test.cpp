/*
 * Checks the sorts that order record numbers by their keys while the keys stay where they are.
 * Index and keys count from 1, with slot 0 unused. A test fills an index with 1 to n, sorts it,
 * may reverse it, and reads the record numbers back through listed. The order of equal keys is
 * fixed too, so another sorting method can fail here although its result is sorted.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

#include "bulletins/index_sort.h"

namespace korvex {
namespace {

// Index positions 1..n as a list.
std::vector<int> listed(const SortIndex& index, int n) { return {index.begin() + 1, index.begin() + 1 + n}; }

SortIndex filled(int n) {
    SortIndex index(static_cast<std::size_t>(n) + 1, 0);
    fillIndex(index, n);
    return index;
}

TEST(IndexSort, EqualKeysComeOutInTheEnginesOrder) {
    struct Case {
        std::vector<std::int32_t> keys;  // keys[0] unused
        std::vector<int> sorted;
        std::vector<int> reversed;
    };
    // In the first case record 4 has key 1, record 2 has key 3, and records 1 and 3 share key 5,
    // which gives 4, 2, 1, 3. Four equal keys come out as 3, 4, 1, 2, so the sort is not stable.
    const Case cases[] = {
        {{0, 5, 3, 5, 1}, {4, 2, 1, 3}, {3, 1, 2, 4}},
        {{0, 7, 7, 7, 7}, {3, 4, 1, 2}, {2, 1, 4, 3}},
        {{0, 3, 7, 3}, {3, 1, 2}, {2, 1, 3}},
        {{0, 1500, 2, 2, 9}, {3, 2, 4, 1}, {1, 4, 2, 3}},
    };
    for (const Case& c : cases) {
        int n = static_cast<int>(c.keys.size()) - 1;
        SortIndex index = filled(n);
        sortIndexInt(c.keys, index, n);
        EXPECT_EQ(listed(index, n), c.sorted);
        reverseIndex(index, n);
        EXPECT_EQ(listed(index, n), c.reversed);
    }
}

// The keys are month, day, hour and tens of minutes run together: 12-20 22:15 gives 1220221. Seven
// digits up to 1231235 lie below 2^24, so a float holds them exactly.
TEST(IndexSort, SingleKeysWithEqualValues) {
    // Ranks B D A E F D C: the two D keys leave the sort as records 6, 2.
    std::vector<float> keys = {0, 1220221, 1221010, 102090, 1221060, 1221070, 1221010, 1220235};
    SortIndex index = filled(7);
    sortIndexSingle(keys, index, 7);
    EXPECT_EQ(listed(index, 7), (std::vector<int>{3, 1, 7, 6, 2, 4, 5}));
}

TEST(IndexSort, EmptyAndSingleIndexStayAsTheyAre) {
    // The 42 in the unused slot 0 shows that a count of 0 touches nothing.
    SortIndex none = {42};
    fillIndex(none, 0);
    sortIndexInt({0}, none, 0);
    reverseIndex(none, 0);
    EXPECT_EQ(none, SortIndex{42});

    SortIndex one = {0, 1};
    sortIndexSingle({0, 3.5f}, one, 1);
    reverseIndex(one, 1);
    EXPECT_EQ(one, (SortIndex{0, 1}));

    SortIndex five = filled(5);
    reverseIndex(five, 5);
    EXPECT_EQ(listed(five, 5), (std::vector<int>{5, 4, 3, 2, 1}));
}

TEST(IndexSort, FloatKeysBySignAndLowestBits) {
    float one = 1.0f;
    // The next float above 1 differs in its lowest bit, so a comparison that rounds would see a
    // tie with record 5. The two zeros compare equal in C++, yet -0.0 (record 3) must come before
    // 0.0 (record 2).
    float next = std::nextafter(one, 2.0f);
    float inf = std::numeric_limits<float>::infinity();
    std::vector<float> keys = {0, next, 0.0f, -0.0f, inf, one, -inf, -1.0f};
    SortIndex index = filled(7);
    sortIndexSingle(keys, index, 7);
    EXPECT_EQ(listed(index, 7), (std::vector<int>{6, 7, 3, 2, 5, 1, 4}));
}

TEST(IndexSort, ManyKeysWithDuplicatesEndSortedWithEveryRecordOnce) {
    std::mt19937 random(7);
    for (int n : {2, 3, 17, 1000, 32767}) {
        std::vector<std::int32_t> keys(static_cast<std::size_t>(n) + 1);
        // Twelve possible values make long runs of equal keys, and the fixed seed repeats the same
        // keys in each run.
        for (auto& key : keys) key = static_cast<std::int32_t>(random() % 12);
        SortIndex index = filled(n);
        sortIndexInt(keys, index, n);
        auto order = listed(index, n);
        EXPECT_TRUE(std::is_sorted(order.begin(), order.end(), [&](int a, int b) {
            return keys[static_cast<std::size_t>(a)] < keys[static_cast<std::size_t>(b)];
        }));
        // Sorting the record numbers themselves must give 1 to n again, which shows that none was
        // lost or doubled. It has to follow the check above, since it destroys the order under
        // test.
        std::sort(order.begin(), order.end());
        EXPECT_EQ(order, listed(filled(n), n));
    }
}

}  // namespace
}  // namespace korvex
