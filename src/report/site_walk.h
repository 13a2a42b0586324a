// The pass over the month's site table that the monthly page makes: the top-site
// selection and the country sums by the domain rule in one walk, so that every node is
// fetched once. On a large table the walk is split by bucket ranges over several
// threads; each part keeps a selection and sums of its own, and the parts are merged
// into exactly the result of the walk on one thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "stats/tables.h"

// The running selection of the busiest n entries of a walk, kept in descending order of
// count: each offered entry goes before the first slot whose count it reaches, so on
// ties the entry later in the walk comes first and the last slot drops out. An entry
// below the last slot of a full array is turned away after one compare, and the place
// of the others is found by halving.
template <typename Node>
struct top_selection {
  Node** slots;
  int n;
  int filled;
  uint64_t floor;  // count of the last slot once the array is full
};

template <typename Node>
top_selection<Node> start_selection(Node** slots, int n) {
  for (int i = 0; i < n; ++i) slots[i] = nullptr;
  return {slots, n, 0, 0};
}

template <typename Node>
inline void offer_to_selection(top_selection<Node>& s, Node* node) {
  const uint64_t count = node->count;
  if (s.filled == s.n && count < s.floor) return;
  int lo = 0, hi = s.filled;
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    if (s.slots[mid]->count > count)
      lo = mid + 1;
    else
      hi = mid;
  }
  const int tail = s.filled < s.n ? s.filled : s.n - 1;  // the slot that the shift fills last
  if (tail > lo) std::memmove(&s.slots[lo + 1], &s.slots[lo], sizeof(Node*) * (tail - lo));
  s.slots[lo] = node;
  if (s.filled < s.n) ++s.filled;
  if (s.filled == s.n) s.floor = s.slots[s.n - 1]->count;
}

// The processors the site walk may use; the driver sets the usable ones at start-up.
// 1 walks on the calling thread alone.
extern int site_walk_threads;

// A table of fewer entries than site_split_entries is walked on one thread, where
// starting others would cost more than they save; a larger one gets a part for every
// site_part_entries entries, up to the threads allowed and site_parts_max.
constexpr size_t site_split_entries = 65536;
constexpr size_t site_part_entries = 32768;
constexpr int site_parts_max = 8;

// The number of parts for a table of that many entries and that many threads.
int site_walk_parts(size_t entries, int threads);

// What one pass gathers.
struct site_walk_job {
  hnode** slots = nullptr;     // the top sites: slot_count slots
  int slot_count = 0;          // 0: no selection
  bool sum_countries = false;  // add the plain and hidden sites into country_table
  int filled = 0;              // set by the walk: the slots filled
};

// Makes job over table in parts bucket ranges side by side (the calling thread takes
// the first; 1 or less walks on the calling thread alone). The slots get the table's
// entries that are not hidden, by descending hits, the one later in table order first
// on ties; the country sums (groups left out, by country_index of the name) are those
// of adding the sites one by one in table order. A part whose thread cannot be started
// is walked on the calling thread; without memory for the parts' slots, and when the
// parts' byte sums might round differently from the walk in table order, the walk is
// made in one part. The result is the same whatever the number of parts. The parts'
// working memory is shared: one walk_sites at a time.
void walk_sites(const hnode_table& table, site_walk_job& job, int parts);
