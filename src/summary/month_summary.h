// The month summary: every figure of one month that its views show (the monthly page
// and the machine-readable exports), made from the statistics once per month by
// build_month_summary, and the year summary of the index, made from the history slots.
// The builder is the only writer of the country table: it sums the month's sites into
// it (report/ only reads); with ReferringSites it makes the referring-site table from
// the referrer table. Knows nothing of HTML or files. The ranked lists point into
// the node tables and the country table and stay valid until the month's data is
// cleared.
#pragma once

#include <cstdint>

#include "stats/table_walk.h"
#include "stats/tables.h"
#include "summary/agent_summary.h"
#include "stats/tallies.h"

// A ranked list: descending hits, equal hits by the tie rule of its table
// (summary/ranking.h); hidden entries left out, groups marked by their flag.
template <typename Entry>
struct ranked_list {
  const Entry* const* entries = nullptr;
  int count = 0;
};

struct month_summary {
  // The period.
  int year = 0;
  int month = 0;       // 1-12
  int first_day = 1;   // first and last day with data (the averages' span)
  int last_day = 1;
  uint64_t days = 1;   // days the averages divide by: never below one

  // Totals of the month.
  uint64_t hits = 0;
  uint64_t files = 0;
  double bytes = 0;
  uint64_t sites = 0;  // distinct entries of each table
  uint64_t urls = 0;
  uint64_t refs = 0;
  uint64_t agents = 0;

  // Maxima and averages (averages cut to whole numbers).
  uint64_t max_day_hits = 0;
  uint64_t avg_day_hits = 0;
  uint64_t max_hour_hits = 0;
  uint64_t avg_hour_hits = 0;

  // Hits by response code: response_count rows in the order of lang/codes.h.
  const response_entry* responses = nullptr;

  // The day series (entry d-1 for day d) and the rows the daily table shows: from the
  // first day with hits (day 1 when there is none) to last_day, at most 31.
  uint64_t day_hits[31] = {};
  uint64_t day_files[31] = {};
  uint64_t day_sites[31] = {};
  double day_bytes[31] = {};
  int first_row_day = 1;
  int last_row_day = 0;

  // The hour series.
  uint64_t hour_hits[24] = {};
  uint64_t hour_files[24] = {};
  double hour_bytes[24] = {};

  // The ranked lists of the top tables: at most the Top setting of each table (none
  // when the setting is 0 or less).
  ranked_list<hnode> top_sites;
  ranked_list<unode> top_urls;
  ranked_list<rnode> top_refs;
  ranked_list<anode> top_agents;

  // The countries with hits among the TopCountries busiest entries of the country
  // table (its tie rule: table order), and how many entries have hits at all.
  ranked_list<country_entry> top_countries;
  uint64_t countries_with_hits = 0;
  // Every country with hits, ranked the same way (the top countries are its first).
  ranked_list<country_entry> all_countries;

  // The month's tables, for the views that list every entry (visit_listed).
  const hnode_table* site_entries = nullptr;
  const unode_table* url_entries = nullptr;
  const rnode_table* ref_entries = nullptr;
  const anode_table* agent_entries = nullptr;

  // With Visits (stats/visits): the month's distinct visitors, visits and pages, the
  // same for each day (entry d-1 for day d), and the busiest entry pages (at most
  // TopURLs; an entry's count is the visits whose first page it was).
  bool visits = false;
  uint64_t visitors = 0;
  uint64_t visit_count = 0;
  uint64_t pages = 0;
  uint64_t entry_pages = 0;  // distinct entry pages
  uint64_t day_visitors[31] = {};
  uint64_t day_visits[31] = {};
  uint64_t day_pages[31] = {};
  ranked_list<unode> top_entry_pages;
  const unode_table* entry_page_entries = nullptr;  // every entry page (visit_listed)
  uint32_t visit_timeout = 0;                       // minutes, as the visits used it

  // With ReferringSites (stats/referring_sites): the distinct referring sites and the
  // busiest of them (at most TopReferrers).
  bool referring_sites = false;
  uint64_t refsites = 0;
  ranked_list<rnode> top_refsites;
  const rnode_table* refsite_entries = nullptr;  // every referring site (visit_listed)

  // The robots counted apart and the browser and system families (each part only when
  // its keyword is on).
  agent_summary kinds;

  // With MissingPages (stats/missing): the busiest URLs answering 404 (at most
  // TopURLs), the referrers that led to them (at most TopReferrers), the busiest URLs
  // answering 5xx (at most TopURLs), each table's distinct entries, and the month's
  // requests answered 404 and 5xx (the response rows').
  bool missing_pages = false;
  ranked_list<unode> top_missing;
  ranked_list<rnode> top_missing_refs;
  ranked_list<unode> top_failing;
  uint64_t missing = 0;
  uint64_t missing_refs = 0;
  uint64_t failing = 0;
  uint64_t missing_hits = 0;
  uint64_t failing_hits = 0;
  const unode_table* missing_entries = nullptr;
  const rnode_table* missing_ref_entries = nullptr;
  const unode_table* failing_entries = nullptr;
};

// Calls visit(entry) for every entry of a summary's table that is not hidden, groups
// included, in table order; the names are asked for ahead, as the visits read them.
template <typename Node, typename Visit>
void visit_listed(const node_table<Node>& table, Visit&& visit) {
  walk_table<true>(table, [&visit](const Node* node) {
    if (node->flag != flag_hidden) visit(node);
  });
}

// The domain code of a country entry of the summary ("de"; "" for entry 0).
const char* country_code(const country_entry* entry);

// Builds the summary of the month in clock_month/clock_year: copies the totals and
// series, sums the sites into the country table, selects the ranked lists. Call once
// per month, after the month's last record and before the month's data is cleared;
// the result lives until the next call. Working arrays that cannot be had are
// reported on the console, and their list stays empty.
const month_summary& build_month_summary();

// One month of the index: a history slot with its daily averages.
struct year_row {
  int year = 0;
  int month = 0;
  uint64_t hits = 0;
  uint64_t files = 0;
  uint64_t sites = 0;
  double kbytes = 0;
  int first_day = 0;
  int last_day = 0;
  uint64_t days = 1;  // never below one
  uint64_t avg_hits = 0;
  uint64_t avg_files = 0;
};

// The index: the months held in the history, newest first, and their totals.
struct year_summary {
  int first_month = 1;  // the month the year chart begins with
  // The slots by calendar month (slot m-1 for month m), as the year chart draws them.
  uint64_t slot_hits[12] = {};
  uint64_t slot_files[12] = {};
  uint64_t slot_sites[12] = {};
  double slot_kbytes[12] = {};
  year_row rows[12];
  int row_count = 0;
  double sum_hits = 0;
  double sum_files = 0;
  double sum_kbytes = 0;
};

year_summary build_year_summary();

// The month the year chart begins with: the month after the newest month held in the
// history (1 after 12, and 1 for an empty history).
int index_first_month();
