// The pass over the month's site table that the month summary makes: the top-site
// selection and the country sums (by the domain rule, or by the country database for
// names that are addresses) in one walk, so that every node is fetched once. On a large table the walk is split by bucket ranges over several
// threads; each part keeps a selection and sums of its own, and the parts are merged
// into exactly the result of the walk on one thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "stats/tables.h"
#include "summary/ranking.h"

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
  bool by_address = false;     // names that are addresses by the country database
  int filled = 0;              // set by the walk: the slots filled
};

// Makes job over table in parts bucket ranges side by side (the calling thread takes
// the first; 1 or less walks on the calling thread alone). The slots get the table's
// entries that are not hidden, by descending hits, the one later in table order first
// on ties; the country sums (groups left out, by country_index of the name, or with
// by_address by the country database for names that are addresses, each part looking
// up through sessions of its own, a walk on the calling thread alone as one such part)
// are those of adding the sites one by one in table order. A part whose thread cannot
// be started is walked on the calling thread; without memory for the parts' slots, and
// when the parts' byte sums might round differently from the walk in table order, the
// walk is made in one part straight into the table, in table order. The result is the same whatever the number of parts. The parts'
// working memory is shared: one walk_sites at a time.
void walk_sites(const hnode_table& table, site_walk_job& job, int parts);
