// The report writers' table walk: whatever the chain lengths (empty chains, chains
// longer than the records noted per chain, the first and last buckets), it visits
// exactly the nodes of the plain walk, in the same order.
#include "stats/table_walk.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <new>
#include <vector>

namespace {

std::vector<const hnode*> plain_walk(const node_table<hnode>& table) {
  std::vector<const hnode*> order;
  for (const hnode* head : table.bucket)
    for (const hnode* n = head; n; n = n->next) order.push_back(n);
  return order;
}

TEST(TableWalk, VisitsThePlainWalkOrderWhateverTheChainLengths) {
  struct Chain {
    int bucket;
    int length;
  };
  const Chain chains[] = {{0, walk_noted + 1}, {1, walk_noted},          {walk_lanes - 1, walk_noted - 1},
                          {walk_lanes, 1},     {700, 3 * walk_noted + 5}, {701, 2},
                          {hash_buckets - 1, 3}};
  constexpr char name[] = "host.example.de";
  struct record {  // a site record with room for its name
    alignas(hnode) unsigned char bytes[sizeof(hnode) + sizeof name];
  };
  std::deque<record> records;  // stable addresses
  node_table<hnode> table;
  for (const Chain& c : chains) {
    for (int i = 0; i < c.length; ++i) {
      records.emplace_back();
      hnode* n = new (records.back().bytes) hnode{table.bucket[c.bucket], 1, 0, 0.0, flag_plain};
      std::memcpy(n->name, name, sizeof name);
      table.bucket[c.bucket] = n;
    }
  }
  const std::vector<const hnode*> expected = plain_walk(table);
  ASSERT_EQ(expected.size(), records.size());

  std::vector<const hnode*> seen;
  walk_table(table, [&](hnode* n) { seen.push_back(n); });
  EXPECT_EQ(seen, expected);

  seen.clear();
  walk_table<true>(table, [&](const hnode* n) { seen.push_back(n); });
  EXPECT_EQ(seen, expected);

  // Ranges of buckets one after the other give the same walk.
  seen.clear();
  for (int first = 0; first < hash_buckets; first += 4 * walk_lanes)
    walk_buckets<true>(table, first, first + 4 * walk_lanes, [&](const hnode* n) { seen.push_back(n); });
  EXPECT_EQ(seen, expected);

  node_table<hnode> empty;
  walk_table(empty, [&](hnode*) { ADD_FAILURE() << "an empty table has no nodes"; });
}

}  // namespace
