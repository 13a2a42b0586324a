// The site walk of the month summary: split over bucket ranges it selects and sums
// exactly as the walk on one thread; the number of parts follows the table and the
// processors. And the top-N selector's two tie rules against a stable sort.
#include "summary/site_walk.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "report/page_fixture.h"
#include "summary/geoip.h"
#include "summary/mmdb_writer.h"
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

// With the country database the split walk looks each part's addresses up through a
// session of its own and gives the sums of one lookup per address in table order: for
// IPv4 and IPv6 addresses over networks wider and narrower than a /24 or /48, some
// held by no network, beside host names, hidden sites and groups; with whole byte
// counts, and with fractions, whose sums are made again in table order.
TEST_F(SiteWalk, SplitSiteWalkSumsByAddressAsOneLookupEachInTableOrder) {
  using mmdb_writer::country_record;
  const char* const codes[] = {"DE", "GB", "FR", "JP", "US", "AT"};
  mmdb_writer::database db;
  uint32_t seed = 11;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
  for (uint32_t at = 20u << 24; at < (21u << 24);) {  // /14 to /30 blocks of 20.0.0.0/8
    int prefix = 14 + static_cast<int>(next() % 17);
    while ((at & ((1u << (32 - prefix)) - 1)) != 0) ++prefix;
    if (next() % 4 != 0) db.insert_v4(at, prefix, country_record(codes[next() % 6]));
    at += 1u << (32 - prefix);
  }
  for (int i = 0; i < 32; ++i) {
    uint8_t net[16] = {0x20, 0x01, 0x0d, 0xb8, 0, static_cast<uint8_t>(2 * i)};
    db.insert(net, 40 + i % 25, country_record(codes[i % 6]));  // /40 to /64
  }
  const std::string bytes = db.build();
  {
    std::ofstream out("walk.mmdb", std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  ASSERT_TRUE(geoip_open("walk.mmdb"));

  for (double fraction : {0.0, 0.25}) {
    SCOPED_TRACE(fraction);
    clear_month_data();
    uint64_t expected[country_count] = {};
    for (int i = 0; i < 6000; ++i) {
      char name[64];
      const uint32_t r = next();
      if (i % 10 < 7)
        std::snprintf(name, sizeof name, "20.%u.%u.%u", (r >> 4) % 64, r % 8, (r >> 12) % 256);
      else if (i % 10 < 9)
        std::snprintf(name, sizeof name, "2001:db8:%x:%x::%x", r % 80, (r >> 8) % 4, i);
      else
        std::snprintf(name, sizeof name, "h%d.example.%s", i, i % 20 == 9 ? "de" : "com");
      const int flag = i % 13 == 0 ? flag_hidden : i % 29 == 0 ? flag_group : flag_plain;
      site(name, 1, 0, 1000.0 * (i % 7) + fraction, flag);
    }
    geoip_close();  // the reference: one fresh lookup per site, in table order
    ASSERT_TRUE(geoip_open("walk.mmdb"));
    std::vector<country_entry> reference(country_count, country_entry{});
    for (hnode* head : site_table.bucket)
      for (hnode* n = head; n; n = n->next) {
        if (n->flag == flag_group) continue;
        const site_address a = read_site_address(n->name);
        geoip_session fresh;
        const int row = a.kind == address_kind::v4   ? geoip_country_v4(fresh, a.v4)
                        : a.kind == address_kind::v6 ? geoip_country_v6(fresh, a.v6_high, a.v6_low)
                                                     : country_index(n->name);
        reference[row].count += n->count;
        reference[row].bytes += n->bytes;
        ++expected[row];
      }
    site_walk_job job;
    job.sum_countries = true;
    job.by_address = true;
    for (int parts : {1, 3, site_parts_max}) {
      SCOPED_TRACE(parts);
      for (country_entry& entry : country_table) entry.count = entry.files = 0, entry.bytes = 0.0;
      walk_sites(site_table, job, parts);
      for (int row = 0; row < country_count; ++row) {
        EXPECT_EQ(country_table[row].count, reference[row].count) << "row " << row;
        EXPECT_EQ(country_table[row].bytes, reference[row].bytes) << "row " << row;
      }
    }
    int rows_with_sites = 0;
    for (uint64_t e : expected) rows_with_sites += e != 0;
    EXPECT_GE(rows_with_sites, 8);  // the countries, com and the unresolved
  }
  geoip_close();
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
