// The site walk of the month summary: split over bucket ranges it selects and sums
// exactly as the walk on one thread; the number of parts follows the table and the
// processors. And the top-N selector's two tie rules against a stable sort.
#include "summary/site_walk.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "report/page_fixture.h"
#include "summary/ranking.h"

namespace report_test {
namespace {

using SiteWalk = PageTest;

constexpr int germany = 63;  // de

// The site walk split over bucket ranges gives the country table of adding the sites
// one by one in table order, to the last bit of the byte totals: with whole numbers,
// which any order sums alike, and with byte counts whose sums depend on the order (a
// value beyond 2^53 beside small ones, fractions, a country row that starts beyond
// 2^53 or at -0), which the walk in parts must not change.
TEST_F(SiteWalk, SplitSiteWalkSumsAsTheWalkOnOneThread) {
  struct Case {
    const char* what;
    double big;       // bytes of every 97th site
    double small;     // bytes of the others
    double starting;  // bytes in the German row before the walk
  };
  const Case cases[] = {
      {"whole numbers", 4096.0, 1.0, 0.0},
      {"a value beyond 2^53", 1e16, 1.0, 0.0},
      {"fractions", 0.1, 0.7, 0.0},
      {"a row starting beyond 2^53", 1024.0, 1.0, 1e16},
      {"a row starting at -0, every site at -0", -0.0, -0.0, -0.0},
  };
  const char* const domains[] = {"de", "com", "at", "uk", "com", "de", "jp"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clear_month_data();
    for (int i = 0; i < 3000; ++i) {
      const std::string name = "h" + std::to_string(i) + ".example." + domains[i % 7];
      const int flag = i % 11 == 0 ? flag_hidden : i % 23 == 0 ? flag_group : flag_plain;
      site(name.c_str(), 1 + i % 5, i % 3, i % 97 == 0 ? c.big : c.small, flag);
    }
    if (std::signbit(c.small))  // an add sums into +0, so -0 is set in place
      for (hnode* head : site_table.bucket)
        for (hnode* n = head; n; n = n->next) n->bytes = -0.0;
    site_walk_job job;
    job.sum_countries = true;
    country_table[germany].bytes = c.starting;
    walk_sites(site_table, job, 1);
    std::vector<country_entry> one(country_table, country_table + country_count);
    for (int parts : {2, 5, site_parts_max}) {
      SCOPED_TRACE(parts);
      for (country_entry& entry : country_table) entry.count = entry.files = 0, entry.bytes = 0.0;
      country_table[germany].bytes = c.starting;
      walk_sites(site_table, job, parts);
      for (int row = 0; row < country_count; ++row) {
        EXPECT_EQ(country_table[row].count, one[row].count) << "row " << row;
        EXPECT_EQ(country_table[row].files, one[row].files) << "row " << row;
        EXPECT_EQ(country_table[row].bytes, one[row].bytes) << "row " << row;
        EXPECT_EQ(std::signbit(country_table[row].bytes), std::signbit(one[row].bytes)) << "row " << row;
      }
    }
  }
  EXPECT_NE(country_table[germany].count, 0u);
}

// A small table and a single processor walk on one thread; a large table gets parts
// by its size, bounded by the processors and the most parts there are.
TEST(SiteWalkParts, FollowTheTableSizeAndTheProcessors) {
  struct Case {
    size_t entries;
    int threads;
    int parts;
  };
  const Case cases[] = {
      {0, 15, 1},
      {site_split_entries - 1, 15, 1},
      {site_split_entries, 15, static_cast<int>(site_split_entries / site_part_entries)},
      {1000000, 1, 1},
      {1000000, 0, 1},
      {1000000, 3, 3},
      {1000000, 64, site_parts_max},
  };
  for (const Case& c : cases)
    EXPECT_EQ(site_walk_parts(c.entries, c.threads), c.parts) << c.entries << " entries, " << c.threads << " threads";
}

// The site walk split over bucket ranges selects exactly what the walk on one thread
// selects: thousands of sites on three hit counts, so that every cut falls among many
// equal counts spread over every part, with hidden and group entries; with and
// without the country sums in the same walk.
TEST_F(SiteWalk, SplitSiteWalkSelectsAsTheWalkOnOneThread) {
  for (int i = 0; i < 3000; ++i) {
    const std::string name = "h" + std::to_string(i) + ".example.de";
    const int flag = i % 13 == 0 ? flag_hidden : i % 31 == 0 ? flag_group : flag_plain;
    site(name.c_str(), 1 + (i * 5) % 3, 0, 0, flag);
  }
  std::vector<hnode*> one(4000), split(4000);
  for (int n : {1, 2, 30, 999, 1000, 1001, 4000}) {
    for (bool sums : {false, true}) {
      site_walk_job job;
      job.slots = one.data();
      job.slot_count = n;
      job.sum_countries = sums;
      walk_sites(site_table, job, 1);
      const int filled = job.filled;
      for (int parts : {2, 3, 7, site_parts_max}) {
        SCOPED_TRACE("n " + std::to_string(n) + " parts " + std::to_string(parts));
        job.slots = split.data();
        walk_sites(site_table, job, parts);
        ASSERT_EQ(job.filled, filled);
        EXPECT_TRUE(std::equal(one.begin(), one.begin() + filled, split.begin()));
      }
    }
  }
  EXPECT_EQ(one[0]->count, 3u);
}

// Every size of selection over counts with many ties gives the first n of the entries
// sorted by descending count: with later_first the later entry first on ties, with
// earlier_first the earlier; a selection of no slots takes nothing.
TEST(TopSelection, EachTieRuleIsTheStableSortOfItsOrder) {
  struct entry {
    uint64_t count;
    int order;
  };
  std::vector<entry> entries;
  for (int i = 0; i < 200; ++i) entries.push_back({static_cast<uint64_t>((i * 7) % 5), i});
  for (tie_rule rule : {tie_rule::later_first, tie_rule::earlier_first}) {
    std::vector<const entry*> sorted;
    for (const entry& e : entries) sorted.push_back(&e);
    if (rule == tie_rule::later_first) std::reverse(sorted.begin(), sorted.end());
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const entry* a, const entry* b) { return a->count > b->count; });
    for (int n : {0, 1, 2, 39, 40, 41, 199, 200}) {
      SCOPED_TRACE("rule " + std::to_string(static_cast<int>(rule)) + " n " + std::to_string(n));
      std::vector<const entry*> slots(n + 1, nullptr);
      top_selection<const entry> s = start_selection(slots.data(), n);
      for (const entry& e : entries) {
        if (rule == tie_rule::later_first)
          offer_to_selection<tie_rule::later_first>(s, &e);
        else
          offer_to_selection<tie_rule::earlier_first>(s, &e);
      }
      ASSERT_EQ(s.filled, n);
      EXPECT_TRUE(std::equal(slots.begin(), slots.begin() + n, sorted.begin()));
      EXPECT_EQ(slots[n], nullptr);  // nothing written past the n slots
    }
  }
}

}  // namespace
}  // namespace report_test
