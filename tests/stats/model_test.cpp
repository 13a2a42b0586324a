/*
 * Checks how the month model is zeroed, released and closed, and how a month enters the
 * twelve-slot history. The model is global state, so the fixture fills it with non-zero values
 * before each test, which makes a field that a reset misses show up, and empties month and history
 * afterwards. Two shared checks split the fields into counters that must be back at their start
 * and values that must survive, and the reset tests add what is special to each function. The last
 * tests cover the end of a run, where the open day and hour are closed and the month is stored.
 */
#include "stats/model.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "base/settings.h"
#include "lang/codes.h"
#include "stats/tallies.h"
#include "stats/tables.h"

namespace {

// Puts a recognisable non-zero value into every field of the model.
void fill_model() {
  clock_year = 1999;
  clock_month = 5;
  clock_day = 17;
  clock_hour = 13;
  clock_min = 45;
  clock_sec = 30;
  first_day = 3;
  last_day = 17;
  // The stamp spells out the same moment as the clock fields above: 1999-05-17 13:45:30.
  std::strcpy(last_stamp, "19990517134530");
  after_restore = 1;
  total_hits = 10;
  total_files = 9;
  total_bytes = 5e9;
  total_sites = 8;
  total_urls = 7;
  total_refs = 6;
  total_agents = 5;
  hits_this_hour = 4;
  max_hour_hits = 3;
  sites_today = 2;
  discard_count = 1;
  for (int d = 0; d < 31; ++d) {
    day_hits[d] = day_files[d] = day_sites[d] = 1;
    day_bytes[d] = 1;
  }
  for (int h = 0; h < 24; ++h) {
    hour_hits[h] = hour_files[h] = 1;
    hour_bytes[h] = 1;
  }
  for (int m = 0; m < 12; ++m) {
    // Slot m holds month m + 1, the rule store_history_month follows too; the storing tests rely
    // on these 1998 entries to see which slots were touched.
    history_month[m] = m + 1;
    history_year[m] = 1998;
    history_hits[m] = history_files[m] = history_sites[m] = 1;
    history_kbytes[m] = 1;
    history_first_day[m] = history_last_day[m] = 1;
  }
  for (response_entry& e : response_table) e.count = 1;
  for (country_entry& e : country_table) {
    e.count = e.files = 1;
    e.bytes = 1;
  }
}

void expect_counters_zero() {
  EXPECT_EQ(total_hits, 0u);
  EXPECT_EQ(total_files, 0u);
  EXPECT_EQ(total_bytes, 0.0);
  EXPECT_EQ(total_sites, 0u);
  EXPECT_EQ(total_urls, 0u);
  EXPECT_EQ(total_refs, 0u);
  EXPECT_EQ(total_agents, 0u);
  EXPECT_EQ(max_hour_hits, 0u);
  // The day range starts again at 1, not 0, since days are numbered from 1.
  EXPECT_EQ(first_day, 1);
  EXPECT_EQ(last_day, 1);
  for (int d = 0; d < 31; ++d) {
    // The counters are unsigned and were filled with 1, so the sum is 0 only if all three were
    // cleared; nothing can cancel out.
    EXPECT_EQ(day_hits[d] + day_files[d] + day_sites[d], 0u) << "day " << d + 1;
    EXPECT_EQ(day_bytes[d], 0.0) << "day " << d + 1;
  }
  for (int h = 0; h < 24; ++h) {
    EXPECT_EQ(hour_hits[h] + hour_files[h], 0u) << "hour " << h;
    EXPECT_EQ(hour_bytes[h], 0.0) << "hour " << h;
  }
  for (int i = 0; i < response_count; ++i) EXPECT_EQ(response_table[i].count, 0u) << i;
  for (int i = 0; i < country_count; ++i) {
    EXPECT_EQ(country_table[i].count + country_table[i].files, 0u) << i;
    EXPECT_EQ(country_table[i].bytes, 0.0) << i;
  }
}

void expect_survivors_kept() {
  EXPECT_EQ(clock_year, 1999);
  EXPECT_EQ(clock_month, 5);
  EXPECT_EQ(clock_day, 17);
  EXPECT_EQ(clock_hour, 13);
  EXPECT_EQ(clock_min, 45);
  EXPECT_EQ(clock_sec, 30);
  EXPECT_STREQ(last_stamp, "19990517134530");
  EXPECT_EQ(after_restore, 1);
  // The counts of the open hour and day outlive both reset_counters and clear_month_data; only
  // reset_month_model takes them back to 0.
  EXPECT_EQ(hits_this_hour, 4u);
  EXPECT_EQ(sites_today, 2u);
  EXPECT_EQ(discard_count, 1u);
  for (int m = 0; m < 12; ++m) {
    EXPECT_EQ(history_month[m], m + 1);
    EXPECT_EQ(history_hits[m], 1u);
    EXPECT_EQ(history_kbytes[m], 1.0);
  }
}

class ModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_top_ = {TopSites, TopURLs, TopReferrers, TopAgents, TopCountries};
    fill_model();
  }
  void TearDown() override {
    TopSites = saved_top_[0];
    TopURLs = saved_top_[1];
    TopReferrers = saved_top_[2];
    TopAgents = saved_top_[3];
    TopCountries = saved_top_[4];
    // A test may have pointed this at an array on its own stack, which is gone by now, so the
    // pointer is dropped before the model is reset.
    top_countries = nullptr;
    reset_month_model();
    // reset_month_model keeps the history, so it has to be cleared separately or it would leak
    // into the next test.
    clear_history();
  }
  std::array<int, 5> saved_top_{};
};

TEST_F(ModelTest, ResetCountersZeroesTheMonthAndKeepsTheRest) {
  // A local counter takes the increment of the add, so total_sites keeps the value from
  // fill_model.
  uint64_t counter = 0;
  ASSERT_EQ(hnode_add("kept.example", flag_plain, 1, 0, 0, counter, site_table), 0);
  const int kept_key = country_table[5].key;
  const char* kept_text = country_table[5].text;

  reset_counters();

  expect_counters_zero();
  expect_survivors_kept();
  EXPECT_NE(site_table.bucket[name_hash("kept.example")], nullptr);
  EXPECT_EQ(country_table[5].key, kept_key);
  EXPECT_EQ(country_table[5].text, kept_text);
}

TEST_F(ModelTest, ClearMonthDataReleasesTablesAndEmptiesTheCountryArray) {
  uint64_t counter = 0;
  char ref[32] = "http://r.example/";
  ASSERT_EQ(hnode_add("s.example", flag_plain, 1, 0, 0, counter, site_table), 0);
  ASSERT_EQ(hnode_add("s.example", flag_plain, 1, 0, 0, counter, day_site_table), 0);
  ASSERT_EQ(unode_add("/u", flag_plain, 1, 0, counter, url_table), 0);
  ASSERT_EQ(rnode_add(ref, flag_plain, 1, counter, ref_table), 0);
  ASSERT_EQ(anode_add("Agent/1", flag_plain, 1, counter, agent_table), 0);

  // The array has one slot and TopCountries says so; clear_month_data goes by that setting, so the
  // two must agree or it would write past the end.
  country_entry* countries[1] = {&country_table[3]};
  top_countries = countries;
  TopCountries = 1;

  clear_month_data();

  expect_counters_zero();
  expect_survivors_kept();
  for (int b = 0; b < hash_buckets; ++b) {
    ASSERT_EQ(site_table.bucket[b], nullptr);
    ASSERT_EQ(day_site_table.bucket[b], nullptr);
    ASSERT_EQ(url_table.bucket[b], nullptr);
    ASSERT_EQ(ref_table.bucket[b], nullptr);
    ASSERT_EQ(agent_table.bucket[b], nullptr);
  }
  EXPECT_EQ(countries[0], nullptr);

  // A setting of 0 leaves the array alone.
  countries[0] = &country_table[3];
  TopCountries = 0;
  clear_month_data();
  EXPECT_NE(countries[0], nullptr);
}

TEST_F(ModelTest, ResetMonthModelGoesBackToTheStartAndKeepsTheHistory) {
  uint64_t counter = 0;
  ASSERT_EQ(hnode_add("s.example", flag_plain, 1, 0, 0, counter, day_site_table), 0);
  ASSERT_EQ(unode_add("/u", flag_plain, 1, 0, counter, url_table), 0);

  reset_month_model();

  expect_counters_zero();
  EXPECT_EQ(clock_year + clock_month + clock_day + clock_hour + clock_min + clock_sec, 0);
  // The stamp goes back to fourteen zeros, not to an empty string.
  EXPECT_STREQ(last_stamp, "00000000000000");
  EXPECT_EQ(after_restore, 0);
  EXPECT_EQ(hits_this_hour + sites_today + discard_count, 0u);
  EXPECT_EQ(day_site_table.index.used + url_table.index.used, 0u);
  EXPECT_EQ(history_month[11], 12);

  clear_history();
  for (int m = 0; m < 12; ++m) EXPECT_EQ(history_month[m] + history_year[m], 0) << m;
}

// The end of a run stores the open day's sites and folds the open hour into the
// maximum, and zeroes nothing; a clock outside the month's days stores no day.
TEST_F(ModelTest, CloseLastDayStoresTheOpenDayAndHour) {
  const struct {
    int day;
    uint64_t hour_hits, max_before, max_after;
    int stored_at;  // -1: no day stored
  } cases[] = {
      {17, 4, 3, 4, 16}, {31, 2, 9, 9, 30}, {1, 0, 0, 0, 0}, {0, 5, 1, 5, -1}, {32, 1, 2, 2, -1},
  };
  // Day 17 lands in index 16, and its 4 hits beat the earlier maximum of 3; on day 31 the 2 hits
  // leave 9 standing. Days 0 and 32 store no sites, yet the hour is still folded in: 5 against 1
  // gives 5.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.day);
    // fill_model left 1 in each day and the previous case may have stored its own, so the array is
    // zeroed to let the loop below prove that one slot at most was written.
    for (uint64_t& d : day_sites) d = 0;
    clock_day = c.day;
    sites_today = 7;
    hits_this_hour = c.hour_hits;
    max_hour_hits = c.max_before;
    close_last_day();
    EXPECT_EQ(max_hour_hits, c.max_after);
    EXPECT_EQ(hits_this_hour, c.hour_hits);
    EXPECT_EQ(sites_today, 7u);
    for (int d = 0; d < 31; ++d) EXPECT_EQ(day_sites[d], d == c.stored_at ? 7u : 0u) << d;
  }
}

TEST_F(ModelTest, StoreHistoryMonthFillsTheMonthsSlot) {
  clock_month = 2;
  clock_year = 2000;
  total_hits = 300;
  total_files = 200;
  total_sites = 50;
  // 3584 bytes are 3.5 kilobytes: the history keeps the fraction, where an integer division would
  // give 3.
  total_bytes = 3072 + 512;
  first_day = 4;
  last_day = 29;
  store_history_month();
  EXPECT_EQ(history_month[1], 2);
  EXPECT_EQ(history_year[1], 2000);
  EXPECT_EQ(history_hits[1], 300u);
  EXPECT_EQ(history_files[1], 200u);
  EXPECT_EQ(history_sites[1], 50u);
  EXPECT_EQ(history_kbytes[1], 3.5);
  EXPECT_EQ(history_first_day[1], 4);
  EXPECT_EQ(history_last_day[1], 29);
  EXPECT_EQ(history_year[0], 1998);
  EXPECT_EQ(history_year[2], 1998);

  // These months would give the slots -1, 12 and -2, all outside the array, so the call must leave
  // the history alone.
  for (int month : {0, 13, -1}) {
    clock_month = month;
    store_history_month();
  }
  for (int m = 0; m < 12; ++m) EXPECT_EQ(history_month[m], m + 1);
}

// A month older than the newest twelve the history holds stores nothing and says so;
// any newer month, or one within the twelve, takes its slot.
TEST_F(ModelTest, StoreHistoryMonthKeepsTheNewestTwelve) {
  const struct {
    int year, month;
    bool stored;
  } cases[] = {
      {2015, 10, true},   // the newest itself, again
      {2014, 11, true},   // the oldest of the twelve
      {2014, 10, false},  // a year before the newest
      {2011, 3, false},
      {2016, 10, true},   // newer: the window moves on
      {2015, 12, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.year) + "-" + std::to_string(c.month));
    // A month stored by the previous case could become the newest and shift the window, so each
    // case starts again from October 2015 as the newest.
    clear_history();
    history_month[9] = 10;
    history_year[9] = 2015;
    history_hits[9] = 5;
    history_month[1] = 2;  // an older month of the twelve, untouched
    history_year[1] = 2015;
    history_hits[1] = 7;
    clock_year = c.year;
    clock_month = c.month;
    total_hits = 99;
    EXPECT_EQ(store_history_month(), c.stored);
    const int slot = c.month - 1;
    // October 2014 shares slot 9 with the newest month, so a refusal must leave its 5 hits there.
    // March 2011 is refused although its slot is empty: age decides, not free space.
    EXPECT_EQ(history_hits[slot], c.stored ? 99u : slot == 9 ? 5u : slot == 1 ? 7u : 0u);
    if (slot != 1) {
      EXPECT_EQ(history_hits[1], 7u);
    }
  }
  clear_history();
  clock_year = 1971;
  clock_month = 1;
  EXPECT_TRUE(store_history_month());  // an empty history takes any month
}

}  // namespace
