// The CSV exports, each file written through a report file. Rows follow the lists of
// the month summary: the top N in the page's order, or with ExportAll every entry that
// is not hidden, in table order, written as the table is walked.
#include "report/csv_export.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "base/settings.h"
#include "lang/codes.h"
#include "report/export_text.h"
#include "report/frame.h"

namespace {

// A text field: carried as UTF-8, in double quotes, each quote doubled.
void text_field(const char* value) {
  char carried[carried_size(1024)];
  carry_utf8(value, carried, sizeof carried);
  std::fputc('"', report_file);
  for (const char* p = carried; *p != '\0'; ++p) {
    if (*p == '"') std::fputc('"', report_file);
    std::fputc(*p, report_file);
  }
  std::fputc('"', report_file);
}

void count_field(uint64_t value) { std::fprintf(report_file, "%llu", ull(value)); }

// A byte sum: a whole number as an integer, a fraction with the digits that give it
// back, anything not finite (a damaged state file) as an empty field.
void amount_field(double value) {
  if (!std::isfinite(value)) return;
  if (value >= 0 && value < 18446744073709551616.0 && std::floor(value) == value)
    std::fprintf(report_file, "%llu", ull(static_cast<uint64_t>(value)));
  else
    std::fprintf(report_file, "%.17g", value);
}

void comma() { std::fputc(',', report_file); }
void line_end() { std::fputs("\r\n", report_file); }

void group_field(int flag) { std::fputc(flag == flag_group ? '1' : '0', report_file); }

void write_row(const hnode* n) {
  text_field(n->name), comma(), count_field(n->count), comma(), count_field(n->files), comma();
  amount_field(n->bytes), comma(), group_field(n->flag), line_end();
}
void write_row(const unode* n) {
  text_field(n->name), comma(), count_field(n->count), comma(), amount_field(n->bytes), comma();
  group_field(n->flag), line_end();
}
template <typename Node>  // referrers and agents
void write_row(const Node* n) {
  text_field(n->name), comma(), count_field(n->count), comma(), group_field(n->flag), line_end();
}

// One file of the month: usage_MMYY_<table>.csv with its header line and rows.
template <typename Rows>
int write_table_file(const month_summary& s, const char* table, const char* header, Rows&& rows) {
  char name[64];
  std::snprintf(name, sizeof name, "usage_%02d%02d_%s.csv", s.month, s.year % 100, table);
  page_output file(name);
  if (!file.ok()) return 1;  // reported by page_output
  std::fputs(header, report_file);
  line_end();
  rows();
  return file.finish() ? 0 : 1;
}

template <typename Node>
int write_list_file(const month_summary& s, const char* table, const char* header,
                    const ranked_list<Node>& top, const node_table<Node>* entries) {
  return write_table_file(s, table, header, [&] {
    if (ExportAll && entries != nullptr)
      visit_listed(*entries, [](const Node* n) { write_row(n); });
    else
      for (int i = 0; i < top.count; ++i) write_row(top.entries[i]);
  });
}

void write_date(const month_summary& s, int day) {
  if (s.year < 0 || s.year > 9999 || s.month < 1 || s.month > 12) return;
  std::fprintf(report_file, "%04d-%02d-%02d", s.year, s.month, day);
}

}  // namespace

int write_month_csv(const month_summary& s) {
  int failed = 0;
  failed |= write_list_file(s, "sites", "name,hits,files,bytes,is_group", s.top_sites, s.site_entries);
  failed |= write_list_file(s, "urls", "name,hits,bytes,is_group", s.top_urls, s.url_entries);
  failed |= write_list_file(s, "referrers", "name,hits,is_group", s.top_refs, s.ref_entries);
  failed |= write_list_file(s, "agents", "name,hits,is_group", s.top_agents, s.agent_entries);
  failed |= write_table_file(s, "countries", "code,name,hits,files,bytes", [&s] {
    const ranked_list<country_entry>& list = ExportAll ? s.all_countries : s.top_countries;
    for (int i = 0; i < list.count; ++i) {
      const country_entry* c = list.entries[i];
      text_field(country_code(c)), comma(), text_field(c->text), comma(), count_field(c->count);
      comma(), count_field(c->files), comma(), amount_field(c->bytes), line_end();
    }
  });
  failed |= write_table_file(s, "days", "date,hits,files,sites,bytes", [&s] {
    for (int d = s.first_row_day; d <= s.last_row_day; ++d) {
      write_date(s, d), comma(), count_field(s.day_hits[d - 1]), comma();
      count_field(s.day_files[d - 1]), comma(), count_field(s.day_sites[d - 1]), comma();
      amount_field(s.day_bytes[d - 1]), line_end();
    }
  });
  failed |= write_table_file(s, "hours", "hour,hits,files,bytes", [&s] {
    for (int h = 0; h < 24; ++h) {
      std::fprintf(report_file, "%d", h), comma(), count_field(s.hour_hits[h]), comma();
      count_field(s.hour_files[h]), comma(), amount_field(s.hour_bytes[h]), line_end();
    }
  });
  failed |= write_table_file(s, "codes", "code,text,hits", [&s] {
    for (int i = 0; i < response_count; ++i) {
      if (s.responses[i].count == 0) continue;
      if (response_status(i) != 0) std::fprintf(report_file, "%d", response_status(i));
      comma(), text_field(s.responses[i].text), comma(), count_field(s.responses[i].count);
      line_end();
    }
  });
  return failed;
}
