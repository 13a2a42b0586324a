// The one top-N selector of the month summary: the busiest n entries of a walk, kept
// in descending order of count, with the tie rule of the table they come from. The
// node tables (sites, URLs, referrers, agents) put the entry later in the walk first
// on equal counts; the country table keeps table order (the earlier entry first).
// An entry below the last slot of a full array is turned away after one compare, and
// the place of the others is found by halving.
#pragma once

#include <cstdint>
#include <cstring>

enum class tie_rule { later_first, earlier_first };

template <typename Entry>
struct top_selection {
  Entry** slots;
  int n;
  int filled;
  uint64_t floor;  // count of the last slot once the array is full
};

template <typename Entry>
top_selection<Entry> start_selection(Entry** slots, int n) {
  for (int i = 0; i < n; ++i) slots[i] = nullptr;
  return {slots, n, 0, 0};
}

// Offers entry: it goes before the first slot whose count it reaches (later_first) or
// passes (earlier_first), and the last slot of a full array drops out.
template <tie_rule rule = tie_rule::later_first, typename Entry>
inline void offer_to_selection(top_selection<Entry>& s, Entry* entry) {
  const uint64_t count = entry->count;
  if (s.filled == s.n) {
    if (rule == tie_rule::later_first ? count < s.floor : count <= s.floor) return;
  }
  int lo = 0, hi = s.filled;
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    const uint64_t placed = s.slots[mid]->count;
    if (rule == tie_rule::later_first ? placed > count : placed >= count)
      lo = mid + 1;
    else
      hi = mid;
  }
  if (s.n == 0) return;
  const int tail = s.filled < s.n ? s.filled : s.n - 1;  // the slot that the shift fills last
  if (tail > lo) std::memmove(&s.slots[lo + 1], &s.slots[lo], sizeof(Entry*) * (tail - lo));
  s.slots[lo] = entry;
  if (s.filled < s.n) ++s.filled;
  if (s.filled == s.n) s.floor = s.slots[s.n - 1]->count;
}
