// The statistics model: storage and start values of the month's clock, totals,
// trackers, series, history and top-table working arrays; the resets (the counters,
// the month's end in memory, the whole model back to its start) and the closing of
// the open hour and day. Knows nothing of HTML or files.
#include "stats/model.h"
#include "stats/missing.h"
#include "stats/visits.h"
#include "stats/referring_sites.h"

#include "stats/agent_kinds.h"

#include <cstring>

#include "base/settings.h"
#include "lang/codes.h"
#include "stats/tallies.h"
#include "stats/tables.h"

int clock_year = 0;
int clock_month = 0;
int clock_day = 0;
int clock_hour = 0;
int clock_min = 0;
int clock_sec = 0;
int first_day = 0;
int last_day = 0;
char last_stamp[15] = "00000000000000";
int after_restore = 0;

uint64_t total_hits = 0;
uint64_t total_files = 0;
double total_bytes = 0;
uint64_t total_sites = 0;
uint64_t total_urls = 0;
uint64_t total_refs = 0;
uint64_t total_agents = 0;
uint64_t hits_this_hour = 0;
uint64_t max_hour_hits = 0;
uint64_t sites_today = 0;
uint64_t discard_count = 0;

uint64_t day_hits[31] = {};
uint64_t day_files[31] = {};
uint64_t day_sites[31] = {};
double day_bytes[31] = {};
uint64_t hour_hits[24] = {};
uint64_t hour_files[24] = {};
double hour_bytes[24] = {};

int history_month[12] = {};
int history_year[12] = {};
uint64_t history_hits[12] = {};
uint64_t history_files[12] = {};
uint64_t history_sites[12] = {};
double history_kbytes[12] = {};
int history_first_day[12] = {};
int history_last_day[12] = {};

country_entry** top_countries = nullptr;

void reset_counters() {
  for (response_entry& entry : response_table) entry.count = 0;
  for (int d = 0; d < 31; ++d) {
    day_hits[d] = 0;
    day_files[d] = 0;
    day_sites[d] = 0;
    day_bytes[d] = 0;
  }
  for (int h = 0; h < 24; ++h) {
    hour_bytes[h] = 0;
    hour_hits[h] = 0;
    hour_files[h] = 0;
  }
  for (country_entry& entry : country_table) {
    entry.count = 0;
    entry.files = 0;
    entry.bytes = 0;
  }
  total_bytes = 0;
  total_hits = 0;
  total_files = 0;
  total_sites = 0;
  total_urls = 0;
  total_refs = 0;
  total_agents = 0;
  max_hour_hits = 0;
  first_day = 1;
  last_day = 1;
}

// Empties the first length slots of a working array; a setting of 0 or less means
// the array is not used and stays as it is.
template <typename Entry>
static void empty_top(Entry** array, int length) {
  if (array == nullptr || length <= 0) return;
  for (int i = 0; i < length; ++i) array[i] = nullptr;
}

void clear_month_data() {
  reset_counters();
  empty_all_tables();
  visits_clear();
  missing_clear();
  referring_sites_clear();
  empty_top(top_countries, TopCountries);
  clear_agent_rows();
}

void reset_month_model() {
  clock_year = 0;
  clock_month = 0;
  clock_day = 0;
  clock_hour = 0;
  clock_min = 0;
  clock_sec = 0;
  std::memcpy(last_stamp, "00000000000000", sizeof last_stamp);
  after_restore = 0;
  hits_this_hour = 0;
  sites_today = 0;
  discard_count = 0;
  clear_month_data();
}

void clear_history() {
  for (int i = 0; i < 12; ++i) {
    history_month[i] = 0;
    history_year[i] = 0;
    history_hits[i] = 0;
    history_files[i] = 0;
    history_sites[i] = 0;
    history_kbytes[i] = 0;
    history_first_day[i] = 0;
    history_last_day[i] = 0;
  }
}

void fold_hour_hits() {
  if (hits_this_hour > max_hour_hits) max_hour_hits = hits_this_hour;
}

void store_day_sites() {
  if (clock_day >= 1 && clock_day <= 31) day_sites[clock_day - 1] = sites_today;
}

void close_last_day() {
  store_day_sites();
  fold_hour_hits();
}

bool store_history_month() {
  if (clock_month < 1 || clock_month > 12) return true;
  // Months counted from year 0: the newest held and the one to store.
  int newest = -1;
  for (int i = 0; i < 12; ++i) {
    if (history_month[i] == 0) continue;
    const int held = history_year[i] * 12 + history_month[i] - 1;
    if (held > newest) newest = held;
  }
  if (newest >= 0 && clock_year * 12 + clock_month - 1 <= newest - 12) return false;
  int slot = clock_month - 1;
  history_month[slot] = clock_month;
  history_year[slot] = clock_year;
  history_hits[slot] = total_hits;
  history_files[slot] = total_files;
  history_sites[slot] = total_sites;
  history_kbytes[slot] = total_bytes / 1024;
  history_first_day[slot] = first_day;
  history_last_day[slot] = last_day;
  return true;
}
