// The country section of the monthly page: sums the month's sites by the last label of
// their names, or by the country database for names that are addresses, into the
// country table (at report time, once per month), picks the
// busiest countries, has the pie chart drawn and writes the table. Country names come
// from the edition's table and are written as they are.
#include "report/countries.h"

#include <algorithm>
#include <exception>
#include <new>
#include <thread>
#include <vector>

#include <cstdint>
#include <cstdio>

#include "charts/charts.h"
#include "base/settings.h"
#include "lang/catalogue.h"
#include "lang/tables.h"
#include "stats/tallies.h"
#include "report/frame.h"
#include "report/geoip.h"
#include "stats/table_walk.h"
#include "stats/model.h"
#include "stats/tables.h"

namespace {

constexpr int chart_slices = 10;



void add_to_country(int row, uint32_t count, uint32_t files, double bytes) {
  country_entry& entry = country_table[row];
  entry.count += count;
  entry.files += files;
  entry.bytes += bytes;
}

// The sums of a site whose address goes to the database, kept until the addresses are
// in order.
struct v4_site {
  uint32_t address;
  uint32_t count;
  uint32_t files;
  double bytes;
};
struct v6_site {
  uint64_t high;
  uint64_t low;
  uint32_t count;
  uint32_t files;
  double bytes;
};

// Sorts the sites by address: four byte-wide passes of a radix sort when a scratch
// array can be had, else in place.
void sort_by_address(std::vector<v4_site>& sites) {
  std::vector<v4_site> scratch;
  try {
    scratch.resize(sites.size());
  } catch (const std::bad_alloc&) {
    std::sort(sites.begin(), sites.end(),
              [](const v4_site& a, const v4_site& b) { return a.address < b.address; });
    return;
  }
  for (int shift = 0; shift < 32; shift += 8) {
    size_t start[257] = {};
    for (const v4_site& s : sites) ++start[((s.address >> shift) & 255) + 1];
    for (int b = 0; b < 256; ++b) start[b + 1] += start[b];
    for (const v4_site& s : sites) scratch[start[(s.address >> shift) & 255]++] = s;
    sites.swap(scratch);
  }
}

// With a country database: names that are addresses are placed by the database, in
// ascending order of address so that neighbours share their network's answer; host
// names keep the domain rule. The sums are of whole numbers, so their order does not
// change them. Without room to gather the addresses they are looked up in table order.
void sum_sites_by_address() {
  geoip_session session;
  std::vector<v4_site> v4;
  std::vector<v6_site> v6;
  bool gathering = true;
  walk_table<true>(site_table, [&](const hnode* n) {
    if (n->flag == flag_group) return;
    const site_address address = read_site_address(n->name);
    if (address.kind == address_kind::none) {
      add_to_country(country_index(n->name), n->count, n->files, n->bytes);
      return;
    }
    if (gathering) {
      try {
        if (address.kind == address_kind::v4)
          v4.push_back({address.v4, n->count, n->files, n->bytes});
        else
          v6.push_back({address.v6_high, address.v6_low, n->count, n->files, n->bytes});
        return;
      } catch (const std::bad_alloc&) {
        gathering = false;
      }
    }
    const int row = address.kind == address_kind::v4
                        ? geoip_country_v4(session, address.v4)
                        : geoip_country_v6(session, address.v6_high, address.v6_low);
    add_to_country(row, n->count, n->files, n->bytes);
  });
  sort_by_address(v4);
  for (const v4_site& s : v4) add_to_country(geoip_country_v4(session, s.address), s.count, s.files, s.bytes);
  std::sort(v6.begin(), v6.end(), [](const v6_site& a, const v6_site& b) {
    return a.high != b.high ? a.high < b.high : a.low < b.low;
  });
  for (const v6_site& s : v6)
    add_to_country(geoip_country_v6(session, s.high, s.low), s.count, s.files, s.bytes);
}

// Plain and hidden sites count; group entries would count their members twice. The
// sites are added in table order; the walk reads their names ahead, as the lookup
// needs each one.
void sum_sites_into_countries() {
  if (geoip_active()) {
    sum_sites_by_address();
    return;
  }
  walk_table<true>(site_table, [](const hnode* n) {
    if (n->flag == flag_group) return;
    country_entry& entry = country_table[country_index(n->name)];
    entry.count += n->count;
    entry.files += n->files;
    entry.bytes += n->bytes;
  });
}

// Places every entry into the n slots in descending order of hits; an entry must have
// strictly more hits to pass a placed one, so ties keep table order. Returns the
// number of entries with hits.
int select_countries(country_entry** slots, int n) {
  for (int i = 0; i < n; ++i) slots[i] = nullptr;
  int seen = 0;
  for (country_entry& entry : country_table) {
    if (entry.count != 0) ++seen;
    for (int i = 0; i < n; ++i) {
      if (!slots[i]) {
        slots[i] = &entry;
        break;
      }
      if (entry.count > slots[i]->count) {
        for (int k = n - 1; k > i; --k) slots[k] = slots[k - 1];
        slots[i] = &entry;
        break;
      }
    }
  }
  return seen;
}

// The sums made on a thread of their own while the page's earlier sections are written.
std::thread summing;
bool summing_started = false;

}  // namespace

void begin_country_sums() {
  if (summing_started) return;
  try {
    summing = std::thread(sum_sites_into_countries);
    summing_started = true;
  } catch (const std::exception&) {
    summing_started = false;  // write_top_countries sums the sites itself
  }
}

void write_top_countries() {
  const int n = (TopCountries > 0 && top_countries) ? TopCountries : 0;

  if (summing_started) {
    summing.join();
    summing_started = false;
  } else {
    sum_sites_into_countries();
  }
  const int seen = select_countries(top_countries, n);

  uint32_t counts[chart_slices] = {};
  const char* names[chart_slices] = {"", "", "", "", "", "", "", "", "", ""};
  for (int i = 0; i < n && i < chart_slices; ++i) {
    if (!top_countries[i]) continue;
    counts[i] = top_countries[i]->count;
    names[i] = top_countries[i]->text;
  }

  const char* month = report_month_name(clock_month);
  char title[256];
  std::snprintf(title, sizeof title, "%s %s %d", msg_country_usage, month, clock_year);
  char chart_name[64];
  std::snprintf(chart_name, sizeof chart_name, "ctry_usage_%02d%d.gif", clock_month,
                clock_year % 100);
  country_pie_chart(chart_name, title, total_hits, counts, names);

  std::fprintf(report_file, "<A NAME=\"TOPCTRYS\"></A>\n");
  std::fprintf(report_file, "<IMG SRC=\"%s\" ALT=\"%s\" HEIGHT=300 WIDTH=512><P>\n", chart_name,
               title);

  int shown = 0;
  for (int i = 0; i < n; ++i)
    if (top_countries[i] && top_countries[i]->count != 0) ++shown;

  write_table_start();
  write_spacer();
  std::fprintf(report_file, "<TR><TH BGCOLOR=\"%s\" ALIGN=CENTER COLSPAN=8>%s %d %s %d %s</TH></TR>\n",
               "#C0C0C0", msg_top, shown, msg_of, seen, msg_total_countries);
  write_spacer();
  std::fprintf(report_file, "<TR><TH BGCOLOR=\"%s\" ALIGN=center><FONT SIZE=\"-1\">#</FONT></TH>\n",
               "#C0C0C0");
  const char* const measures[][2] = {
      {"#008040", msg_hits}, {"#0080FF", msg_files}, {"#FF0000", msg_kbytes}};
  for (const auto& measure : measures)
    std::fprintf(report_file,
                 "<TH BGCOLOR=\"%s\" ALIGN=center COLSPAN=2><FONT SIZE=\"-1\">%s</FONT></TH>\n",
                 measure[0], measure[1]);
  std::fprintf(report_file, "<TH BGCOLOR=\"%s\" ALIGN=center><FONT SIZE=\"-1\">%s</FONT></TH></TR>\n",
               "#00E0FF", msg_country);
  write_spacer();

  for (int i = 0; i < n; ++i) {
    const country_entry* entry = top_countries[i];
    if (!entry || entry->count == 0) continue;
    std::fprintf(report_file,
                 "<TR><TD ALIGN=center><FONT SIZE=\"-1\"><B>%d</B></FONT></TD>\n"
                 "<TD ALIGN=right><FONT SIZE=\"-1\"><B>%lu</B></FONT></TD>\n"
                 "<TD ALIGN=right><FONT SIZE=\"-2\">%3.02f%%</FONT></TD>\n"
                 "<TD ALIGN=right><FONT SIZE=\"-1\"><B>%lu</B></FONT></TD>\n"
                 "<TD ALIGN=right><FONT SIZE=\"-2\">%3.02f%%</FONT></TD>\n"
                 "<TD ALIGN=right><FONT SIZE=\"-1\"><B>%.0f</B></FONT></TD>\n"
                 "<TD ALIGN=right><FONT SIZE=\"-2\">%3.02f%%</FONT></TD>\n"
                 "<TD ALIGN=left><FONT SIZE=\"-1\">%s</FONT></TD></TR>\n",
                 i + 1, ul(entry->count), report_percent(entry->count, total_hits), ul(entry->files),
                 report_percent(entry->files, total_files), entry->bytes / 1024,
                 report_percent(entry->bytes, total_bytes), entry->text);
  }

  write_spacer();
  std::fprintf(report_file, "</TABLE>\n<P>\n");
}
