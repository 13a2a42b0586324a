// The table-order walk of the report writers: every node of a node table, buckets 0 to
// hash_buckets - 1, each chain from its first node along next.
//
// On a month with many entries each step along a chain is a cache miss that the next
// step has to wait for, so a plain walk runs at the speed of memory latency. Here the
// chains are taken walk_lanes at a time. First they are read side by side, one step of
// each in turn, so that their misses do not wait for each other and overlap; the
// records met are noted in order. Then the noted records are visited chain after chain,
// in table order, from the cache and without following next again. The visit order is
// exactly the plain walk's.
#pragma once

#include "stats/tables.h"

constexpr int walk_lanes = 16;    // chains read side by side
constexpr int walk_noted = 1024;  // records noted per chain; a longer chain's rest is followed
constexpr int visit_ahead = 16;   // records asked for ahead of the visit
static_assert(hash_buckets % walk_lanes == 0, "the chains come in whole groups");

// The notes of the group being walked, one set per thread (the country sums walk the
// site table beside the main thread's top tables). A walk is never nested.
inline thread_local void* walk_notes[walk_lanes][walk_noted];

// Calls visit(node) for every node of buckets first_bucket to end_bucket - 1 in table
// order; both are multiples of walk_lanes. With touch_names the read also asks for each
// node's name, for visitors that read it.
template <bool touch_names = false, typename Node, typename Visit>
void walk_buckets(const node_table<Node>& table, int first_bucket, int end_bucket, Visit&& visit) {
  for (int first = first_bucket; first < end_bucket; first += walk_lanes) {
    Node* cursor[walk_lanes];
    int noted[walk_lanes];
    for (int k = 0; k < walk_lanes; ++k) {
      cursor[k] = table.bucket[first + k];
      noted[k] = 0;
    }
    for (bool moved = true; moved;) {
      moved = false;
      for (int k = 0; k < walk_lanes; ++k) {
        Node* at = cursor[k];
        if (!at) continue;
        // A record may straddle two cache lines; next is in the second, the counts
        // and the flag in the first.
        __builtin_prefetch(at);
        if (touch_names) __builtin_prefetch(at->name);
        if (noted[k] < walk_noted) walk_notes[k][noted[k]++] = at;
        cursor[k] = at->next;
        moved = true;
      }
    }
    // The noted records of a group outgrow the nearest cache on a large table, so the
    // visits ask for the record visit_ahead notes further on (and for the name half as
    // far on) as they go, following the notes from chain to chain.
    int ahead_lane = 0, ahead_at = 0;
    const auto ask_ahead = [&]() {
      while (ahead_lane < walk_lanes && ahead_at >= noted[ahead_lane]) {
        ++ahead_lane;
        ahead_at = 0;
      }
      if (ahead_lane == walk_lanes) return;
      const char* record = static_cast<const char*>(walk_notes[ahead_lane][ahead_at]);
      __builtin_prefetch(record);
      __builtin_prefetch(record + sizeof(Node) - 1);
      ++ahead_at;
    };
    for (int i = 0; i < visit_ahead; ++i) ask_ahead();
    for (int k = 0; k < walk_lanes; ++k) {
      for (int i = 0; i < noted[k]; ++i) {
        ask_ahead();
        if (touch_names && i + visit_ahead / 2 < noted[k])
          __builtin_prefetch(static_cast<Node*>(walk_notes[k][i + visit_ahead / 2])->name);
        visit(static_cast<Node*>(walk_notes[k][i]));
      }
      if (noted[k] == walk_noted)
        for (Node* node = static_cast<Node*>(walk_notes[k][walk_noted - 1])->next; node;
             node = node->next)
          visit(node);
    }
  }
}

// Every node of the table in table order (see walk_buckets).
template <bool touch_names = false, typename Node, typename Visit>
void walk_table(const node_table<Node>& table, Visit&& visit) {
  walk_buckets<touch_names>(table, 0, hash_buckets, visit);
}
