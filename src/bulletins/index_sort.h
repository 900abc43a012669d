#pragma once
// Index sort: orders record numbers by a parallel key array without moving
// the records. Index and key arrays are 1-based (element 0 is not part of the
// sort): index[1..n] holds record numbers, keys[r] is the key of record r.
// The order of equal keys is the one the single quicksort engine produces, so
// callers that show or save sorted data get the same order every time.
#include <cstdint>
#include <vector>

namespace korvex {

using SortIndex = std::vector<int>;

// index[k] = k for k = 1..n.
void fillIndex(SortIndex& index, int n);
// Swaps index[k] and index[n + 1 - k] for k = 1..n / 2.
void reverseIndex(SortIndex& index, int n);
// Ascending sort of index[1..n] by integer keys.
void sortIndexInt(const std::vector<std::int32_t>& keys, SortIndex& index, int n);
// Ascending sort of index[1..n] by 4-byte floating-point keys (-0 before +0).
void sortIndexSingle(const std::vector<float>& keys, SortIndex& index, int n);

}  // namespace korvex
