// The month summary: the month's totals, series and maxima copied from the statistics,
// the country sums, and the ranked lists of every table, made once per month. The site
// walk (the top sites, with the country sums in the same walk) runs on a thread of its
// own while this thread selects the URLs, referrers and agents, and is joined before the
// summary is handed out. Also the year summary of the index from the history slots.
#include "summary/month_summary.h"

#include <new>

#include "base/console.h"
#include "base/side_thread.h"
#include "base/settings.h"
#include "lang/catalogue.h"
#include "lang/codes.h"
#include "stats/model.h"
#include "stats/table_walk.h"
#include "stats/missing.h"
#include "stats/visits.h"
#include "stats/referring_sites.h"
#include "summary/geoip.h"
#include "summary/ranking.h"
#include "summary/site_walk.h"

namespace {

month_summary summary;

// The working array of a table's selection. It grows to the largest size a month
// needed and lives as long as the process.
template <typename Node>
struct top_array {
  Node** slots = nullptr;
  size_t capacity = 0;
};

top_array<hnode> site_slots;
top_array<unode> url_slots;
top_array<rnode> ref_slots;
top_array<anode> agent_slots;
top_array<unode> entry_slots;
top_array<unode> missing_slots;
top_array<rnode> missing_ref_slots;
top_array<unode> failing_slots;
top_array<rnode> refsite_slots;

// Sizes the working array by the smaller of the Top setting and the entries the table
// holds: a huge setting costs nothing, and no selection can fill more slots than there
// are entries, so the result is that of an array of the full setting. Returns the
// number of slots (0, with the message, when the memory cannot be had).
template <typename Node>
int fit_slots(top_array<Node>& array, const node_table<Node>& table, int top,
              const char* no_memory) {
  if (top < 1) return 0;
  const size_t entries = table.index.used;
  const size_t n = static_cast<size_t>(top) < entries ? static_cast<size_t>(top) : entries;
  if (n > array.capacity) {
    Node** grown = new (std::nothrow) Node*[n];
    if (grown == nullptr) {
      console_error("%s\n", no_memory);
      return 0;
    }
    delete[] array.slots;
    array.slots = grown;
    array.capacity = n;
  }
  return static_cast<int>(n);
}

// The busiest entries of a node table that are not hidden, in one walk into the slots
// (the node tables' tie rule: the entry later in the walk first).
template <typename Node>
ranked_list<Node> select_top(const node_table<Node>& table, top_array<Node>& array, int top,
                             const char* no_memory) {
  const int n = fit_slots(array, table, top, no_memory);
  if (n == 0) return {};
  top_selection<Node> selection = start_selection(array.slots, n);
  walk_table(table, [&](Node* node) {
    if (node->flag != flag_hidden) offer_to_selection(selection, node);
  });
  return {array.slots, selection.filled};
}

// The site walk's job, made on a thread of its own when one can be had.
site_walk_job site_job;

void walk_month_sites() {
  walk_sites(site_table, site_job, site_walk_parts(site_table.index.used, site_walk_threads));
}

// Days the month's averages divide by: never below one, so a damaged clock (last_day
// before first_day) cannot divide by zero; counted in 64 bits, so restored day
// numbers far apart cannot overflow.
uint64_t span_days(int first, int last) {
  const int64_t days = static_cast<int64_t>(last) - first + 1;
  return days < 1 ? 1u : static_cast<uint64_t>(days);
}

void copy_figures(month_summary& s) {
  s.year = clock_year;
  s.month = clock_month;
  s.first_day = first_day;
  s.last_day = last_day;
  s.days = span_days(first_day, last_day);

  s.hits = total_hits;
  s.files = total_files;
  s.bytes = total_bytes;
  s.sites = total_sites;
  s.urls = total_urls;
  s.refs = total_refs;
  s.agents = total_agents;

  s.max_day_hits = 0;
  for (int d = 0; d < 31; ++d) {
    s.day_hits[d] = day_hits[d];
    s.day_files[d] = day_files[d];
    s.day_sites[d] = day_sites[d];
    s.day_bytes[d] = day_bytes[d];
    if (day_hits[d] > s.max_day_hits) s.max_day_hits = day_hits[d];
  }
  s.avg_day_hits = s.hits / s.days;
  s.max_hour_hits = max_hour_hits;
  s.avg_hour_hits = s.hits / (s.days * 24u);
  for (int h = 0; h < 24; ++h) {
    s.hour_hits[h] = hour_hits[h];
    s.hour_files[h] = hour_files[h];
    s.hour_bytes[h] = hour_bytes[h];
  }
  s.responses = response_table;

  s.last_row_day = last_day > 31 ? 31 : last_day;
  s.first_row_day = 1;
  for (int d = 1; d <= s.last_row_day; ++d) {
    if (day_hits[d - 1] != 0) {
      s.first_row_day = d;
      break;
    }
  }
}

// Every country with hits, equal hits in table order; the top countries are the first
// TopCountries of them (none without the working array).
country_entry* ranked_countries[country_count];

void copy_visits(month_summary& s) {
  s.visits = Visits != 0;
  s.visitors = total_visitors;
  s.visit_count = total_visits;
  s.pages = total_pages;
  s.entry_pages = total_entry_pages;
  s.entry_page_entries = &entry_table;
  s.visit_timeout = visit_gap_limit() / 60;
  for (int d = 0; d < 31; ++d) {
    s.day_visitors[d] = day_visitors[d];
    s.day_visits[d] = day_visits[d];
    s.day_pages[d] = day_pages[d];
  }
}

void select_missing(month_summary& s) {
  s.missing_pages = MissingPages != 0;
  s.missing = total_missing;
  s.missing_refs = total_missing_refs;
  s.failing = total_failing;
  s.missing_entries = &missing_table;
  s.missing_ref_entries = &missing_ref_table;
  s.failing_entries = &failing_table;
  s.missing_hits = 0;
  s.failing_hits = 0;
  for (int i = 0; i < response_count; ++i) {
    const int status = response_status(i);
    if (status == 404) s.missing_hits += response_table[i].count;
    if (status >= 500 && status <= 599) s.failing_hits += response_table[i].count;
  }
  const bool on = MissingPages != 0;
  s.top_missing = on && TopURLs != 0
                      ? select_top(missing_table, missing_slots, TopURLs, msg_no_mem_missing)
                      : ranked_list<unode>{};
  s.top_missing_refs =
      on && TopReferrers != 0
          ? select_top(missing_ref_table, missing_ref_slots, TopReferrers, msg_no_mem_missing)
          : ranked_list<rnode>{};
  s.top_failing = on && TopURLs != 0
                      ? select_top(failing_table, failing_slots, TopURLs, msg_no_mem_missing)
                      : ranked_list<unode>{};
}

void select_countries(month_summary& s) {
  top_selection<country_entry> selection = start_selection(ranked_countries, country_count);
  for (country_entry& entry : country_table)
    if (entry.count != 0) offer_to_selection<tie_rule::earlier_first>(selection, &entry);
  s.all_countries = {ranked_countries, selection.filled};
  s.countries_with_hits = static_cast<uint64_t>(selection.filled);
  const int n = (TopCountries > 0 && top_countries) ? TopCountries : 0;
  const int shown = n < selection.filled ? n : selection.filled;
  for (int i = 0; i < shown; ++i) top_countries[i] = ranked_countries[i];
  s.top_countries = {top_countries, shown};
}

}  // namespace

const month_summary& build_month_summary() {
  month_summary& s = summary;
  copy_figures(s);
  build_agent_summary(s.kinds);
  // The sums start from zero, so that a second summary of the same month (a test's)
  // sums the sites once.
  for (country_entry& entry : country_table) {
    entry.count = 0;
    entry.files = 0;
    entry.bytes = 0;
  }

  // The site table is walked once for the top sites and the country sums. The countries
  // are summed for the country section, and for exports that list every entry.
  const bool countries =
      TopCountries != 0 || (ExportAll && (OutputFormats & (output_json | output_csv)) != 0);
  site_job = site_walk_job{};
  site_job.slot_count = fit_slots(site_slots, site_table, TopSites, msg_no_mem_sites);
  site_job.slots = site_slots.slots;
  site_job.sum_countries = countries;
  site_job.by_address = countries && geoip_active();
  {
    side_thread site_walk(site_job.slot_count > 0 || countries, walk_month_sites);

    s.top_urls = TopURLs != 0 ? select_top(url_table, url_slots, TopURLs, msg_no_mem_urls)
                              : ranked_list<unode>{};
    s.top_refs = TopReferrers != 0 && total_refs != 0
                     ? select_top(ref_table, ref_slots, TopReferrers, msg_no_mem_refs)
                     : ranked_list<rnode>{};
    s.top_agents = TopAgents != 0 && total_agents != 0
                       ? select_top(agent_table, agent_slots, TopAgents, msg_no_mem_agents)
                       : ranked_list<anode>{};
    copy_visits(s);
    select_missing(s);
    s.top_entry_pages = Visits && TopURLs != 0
                            ? select_top(entry_table, entry_slots, TopURLs, msg_no_mem_entry_pages)
                            : ranked_list<unode>{};
    s.referring_sites = ReferringSites != 0 && TopReferrers != 0;
    if (s.referring_sites) build_referring_sites();
    s.refsites = total_refsites;
    s.refsite_entries = &refsite_table;
    s.top_refsites = s.referring_sites && total_refsites != 0
                         ? select_top(refsite_table, refsite_slots, TopReferrers, msg_no_mem_refsites)
                         : ranked_list<rnode>{};
    site_walk.join();
  }
  s.top_sites = {site_slots.slots, site_job.filled};
  if (countries) {
    select_countries(s);
  } else {
    s.top_countries = {};
    s.all_countries = {};
    s.countries_with_hits = 0;
  }
  s.site_entries = &site_table;
  s.url_entries = &url_table;
  s.ref_entries = &ref_table;
  s.agent_entries = &agent_table;
  return s;
}

const char* country_code(const country_entry* entry) {
  const ptrdiff_t row = entry - country_table;
  return row > 0 && row < country_count ? country_domains[row] : "";
}

namespace {

// The month held in the history that is latest in time; 0 when every slot is empty.
int newest_month() {
  int year = 0;
  int month = 0;
  for (int i = 0; i < 12; ++i) {
    if (history_year[i] > year) {
      year = history_year[i];
      month = history_month[i];
    } else if (history_year[i] == year && history_month[i] > month) {
      month = history_month[i];
    }
  }
  return month;
}

}  // namespace

int index_first_month() {
  const int newest = newest_month();
  return newest == 12 ? 1 : newest + 1;
}

year_summary build_year_summary() {
  year_summary y;
  y.first_month = index_first_month();
  for (int i = 0; i < 12; ++i) {
    y.slot_hits[i] = history_hits[i];
    y.slot_files[i] = history_files[i];
    y.slot_sites[i] = history_sites[i];
    y.slot_kbytes[i] = history_kbytes[i];
  }
  int slot = newest_month();
  for (int step = 0; step < 12; ++step) {
    if (--slot < 0) slot = 11;
    if (history_month[slot] == 0 && history_files[slot] == 0) continue;
    year_row& row = y.rows[y.row_count++];
    row.year = history_year[slot];
    row.month = history_month[slot];
    row.hits = history_hits[slot];
    row.files = history_files[slot];
    row.sites = history_sites[slot];
    row.kbytes = history_kbytes[slot];
    row.first_day = history_first_day[slot];
    row.last_day = history_last_day[slot];
    row.days = span_days(row.first_day, row.last_day);
    row.avg_hits = row.hits / row.days;
    row.avg_files = row.files / row.days;
    y.sum_hits += history_hits[slot];
    y.sum_files += history_files[slot];
    y.sum_kbytes += history_kbytes[slot];
  }
  return y;
}
