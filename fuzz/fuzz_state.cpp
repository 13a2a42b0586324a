// Fuzz target: the incremental state restore. The input is the state file. A restore
// that fails must leave the clock at its start-up values; one that succeeds must leave
// a state the rest of the run can index safely (clock and days in range, names within
// their limits), and that state, saved and restored again, must be accepted and give
// the same counters back. The run starts over (start_of_run) before and after every
// input.
// Built a second time with FUZZ_RENDER_MONTH as fuzz_state_report: a restored month
// is then also written as the monthly page (charts, tables, countries), as the end of
// a run does with it.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "base/settings.h"
#include "fuzz_support.h"
#include "lang/codes.h"
#include "stats/tallies.h"
#include "persist/state.h"
#include "stats/model.h"
#include "stats/positions.h"
#include "stats/tables.h"
#ifdef FUZZ_RENDER_MONTH
#include "lang/codes.h"
#include "report/month_page.h"
#include "summary/month_summary.h"
#endif

namespace {

#ifndef FUZZ_RENDER_MONTH
struct scalars {
  int clock[6];
  uint64_t totals[6];
  double total_bytes;
  uint64_t trackers[3];
  int first_day, last_day;
  uint64_t day_counts[31][3];
  double day_bytes[31];
  uint64_t hour_counts[24][2];
  double hour_bytes[24];
  uint64_t responses[40];
  size_t entries[5];
};

scalars take_scalars() {
  scalars s{};
  const int clock[6] = {clock_year, clock_month, clock_day, clock_hour, clock_min, clock_sec};
  std::memcpy(s.clock, clock, sizeof clock);
  const uint64_t totals[6] = {total_hits, total_files, total_sites,
                              total_urls, total_refs,  total_agents};
  std::memcpy(s.totals, totals, sizeof totals);
  s.total_bytes = total_bytes;
  s.trackers[0] = sites_today;
  s.trackers[1] = hits_this_hour;
  s.trackers[2] = max_hour_hits;
  s.first_day = first_day;
  s.last_day = last_day;
  for (int d = 0; d < 31; ++d) {
    s.day_counts[d][0] = day_hits[d];
    s.day_counts[d][1] = day_files[d];
    s.day_counts[d][2] = day_sites[d];
    s.day_bytes[d] = day_bytes[d];
  }
  for (int h = 0; h < 24; ++h) {
    s.hour_counts[h][0] = hour_hits[h];
    s.hour_counts[h][1] = hour_files[h];
    s.hour_bytes[h] = hour_bytes[h];
  }
  for (int r = 0; r < 40; ++r) s.responses[r] = response_table[r].count;
  s.entries[0] = site_table.index.used;
  s.entries[1] = day_site_table.index.used;
  s.entries[2] = url_table.index.used;
  s.entries[3] = total_refs != 0 ? ref_table.index.used : 0;
  s.entries[4] = total_agents != 0 ? agent_table.index.used : 0;
  return s;
}

// Bytes are written without decimals, so a fraction from the file comes back rounded.
bool same_bytes(double first, double again) {
  if (std::isnan(first)) return std::isnan(again);
  return std::nearbyint(first) == again;
}

bool same(const scalars& a, const scalars& b) {
  if (std::memcmp(a.clock, b.clock, sizeof a.clock) != 0) return false;
  if (std::memcmp(a.totals, b.totals, sizeof a.totals) != 0) return false;
  if (std::memcmp(a.trackers, b.trackers, sizeof a.trackers) != 0) return false;
  if (a.first_day != b.first_day || a.last_day != b.last_day) return false;
  if (std::memcmp(a.day_counts, b.day_counts, sizeof a.day_counts) != 0) return false;
  if (std::memcmp(a.hour_counts, b.hour_counts, sizeof a.hour_counts) != 0) return false;
  if (std::memcmp(a.responses, b.responses, sizeof a.responses) != 0) return false;
  if (std::memcmp(a.entries, b.entries, sizeof a.entries) != 0) return false;
  if (!same_bytes(a.total_bytes, b.total_bytes)) return false;
  for (int d = 0; d < 31; ++d)
    if (!same_bytes(a.day_bytes[d], b.day_bytes[d])) return false;
  for (int h = 0; h < 24; ++h)
    if (!same_bytes(a.hour_bytes[h], b.hour_bytes[h])) return false;
  return true;
}

#endif

template <typename Node>
void check_names(const node_table<Node>& table, size_t limit, const char* what) {
  for (int b = 0; b < hash_buckets; ++b) {
    for (const Node* n = table.bucket[b]; n != nullptr; n = n->next) {
      if (::strnlen(n->name, limit + 1) > limit) fuzz_fail(what);
      if (n->flag < flag_plain || n->flag > flag_group) fuzz_fail("entry with an unknown flag");
    }
  }
}

void check_restored() {
  if (clock_month < 1 || clock_month > 12) fuzz_fail("restored clock_month outside 1..12");
  if (clock_day < 1 || clock_day > 31) fuzz_fail("restored clock_day outside 1..31");
  if (clock_hour < 0 || clock_hour > 23) fuzz_fail("restored clock_hour outside 0..23");
  if (first_day < 1 || first_day > 31 || last_day < 1 || last_day > 31)
    fuzz_fail("restored first_day or last_day outside 1..31");
  if (last_stamp[14] != '\0') fuzz_fail("last_stamp not terminated");
  check_names(site_table, hnode_name_limit, "site name over its limit");
  check_names(day_site_table, hnode_name_limit, "daily site name over its limit");
  check_names(url_table, unode_name_limit, "URL name over its limit");
  check_names(ref_table, rnode_name_limit, "referrer name over its limit");
  check_names(agent_table, anode_name_limit, "agent name over its limit");
}

void check_failed() {
  if (clock_year != 0 || clock_month != 0 || clock_day != 0 || clock_hour != 0 ||
      clock_min != 0 || clock_sec != 0)
    fuzz_fail("failed restore left the clock set");
  if (std::strcmp(last_stamp, "00000000000000") != 0) fuzz_fail("failed restore left last_stamp set");
  if (after_restore != 0) fuzz_fail("failed restore set after_restore");
  if (sites_today != 0 || hits_this_hour != 0) fuzz_fail("failed restore left the trackers set");
  if (known_position_count != 0 || positions_restored) fuzz_fail("failed restore left positions");
}

// A restored list of positions is within its bounds.
void check_positions() {
  if (known_position_count < 0 || known_position_count > position_limit)
    fuzz_fail("restored position count outside its bounds");
  for (int i = 0; i < known_position_count; ++i) {
    const log_position& p = known_positions[i];
    if (p.hashed == 0 || p.hashed > identity_length || p.offset == 0 || p.offset > INT64_MAX ||
        p.lines > p.offset)
      fuzz_fail("restored position outside its bounds");
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_setup();
  IncrementalName = "fuzz.current";
#ifdef FUZZ_RENDER_MONTH
  // The country table's working array, as the driver makes it (the report sizes the others).
  top_countries = new country_entry*[TopCountries]();
#endif
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  verbosity = 0;
  start_of_run();
  write_input_file(IncrementalName, data, size);
  const int error = state_restore();
  if (error < 0 || (error > 17 && error != state_needs_robots))
    fuzz_fail("restore returned an unknown error number");
  if (error != 0) {
    check_failed();
  } else if (after_restore) {
    check_restored();
    check_positions();
#ifdef FUZZ_RENDER_MONTH
    write_month_page(build_month_summary());
#else
    const scalars first = take_scalars();
    const int position_count = known_position_count;
    const bool had_positions = positions_restored;
    static log_position positions[position_limit];
    std::copy(known_positions, known_positions + position_count, positions);
    if (state_save() != 0) fuzz_fail("a restored state could not be saved");
    start_of_run();
    if (state_restore() != 0) fuzz_fail("a state saved from a restored one is refused");
    if (!same(first, take_scalars())) fuzz_fail("state changed by a save and a restore");
    // A state without positions is saved with an empty list.
    bool same_positions = positions_restored && known_position_count == position_count;
    for (int i = 0; same_positions && had_positions && i < position_count; ++i)
      same_positions = positions[i].hash == known_positions[i].hash &&
                       positions[i].hashed == known_positions[i].hashed &&
                       positions[i].offset == known_positions[i].offset &&
                       positions[i].lines == known_positions[i].lines;
    if (!same_positions) fuzz_fail("positions changed by a save and a restore");
#endif
  }
  start_of_run();
  return 0;
}
