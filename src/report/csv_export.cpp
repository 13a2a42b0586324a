// The CSV exports, each file written through a report file. Rows follow the lists of
// the month summary: the top N in the page's order, or with ExportAll every entry that
// is not hidden, in table order, written as the table is walked.
#include "report/csv_export.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "base/settings.h"
#include "lang/codes.h"
#include "report/export_text.h"
#include "report/export_chunks.h"
#include "report/export_file.h"

namespace {

// One row, made in a buffer of its own and written at once: the longest row (a name of
// 256 bytes carried into 512, each quote doubled, and five numbers) fits, and a field
// that would not is cut (never overrun); the line end always has its room.
struct csv_row {
  FILE* out;
  char text[4096];
  size_t used = 0;

  explicit csv_row(FILE* stream) : out(stream) {}

  void put(char c) {
    if (used < sizeof text - 2) text[used++] = c;
  }
  // A text field: carried as UTF-8, in double quotes, each quote doubled.
  void text_field(const char* value) {
    char carried[carried_size(1024)];
    carry_utf8(value, carried, sizeof carried);
    put('"');
    for (const char* p = carried; *p != '\0'; ++p) {
      if (*p == '"') put('"');
      put(*p);
    }
    put('"');
  }
  void count(uint64_t value) {
    const std::to_chars_result r = std::to_chars(text + used, text + sizeof text - 2, value);
    if (r.ec == std::errc()) used = static_cast<size_t>(r.ptr - text);
  }
  // A byte sum: a whole number as an integer, a fraction with the digits that give it
  // back, anything not finite (a damaged state file) as an empty field.
  void amount(double value) {
    if (!std::isfinite(value)) return;
    if (value >= 0 && value < 18446744073709551616.0 && std::floor(value) == value) {
      count(static_cast<uint64_t>(value));
      return;
    }
    char number[32];
    const int n = std::snprintf(number, sizeof number, "%.17g", value);
    for (int k = 0; k < n && k < static_cast<int>(sizeof number) - 1; ++k) put(number[k]);
  }
  void date(int year, int month, int day) {
    if (year < 0 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31) return;
    char number[16];
    const int n = std::snprintf(number, sizeof number, "%04d-%02d-%02d", year, month, day);
    for (int k = 0; k < n && k < static_cast<int>(sizeof number) - 1; ++k) put(number[k]);
  }
  // A 14-digit stamp (yyyymmddhhmmss) as an ISO 8601 time; an empty field otherwise.
  void stamp(const char (&value)[15]) {
    for (int i = 0; i < 14; ++i)
      if (value[i] < '0' || value[i] > '9') return;
    char number[24];
    const int n = std::snprintf(number, sizeof number, "%.4s-%.2s-%.2sT%.2s:%.2s:%.2s", value,
                                value + 4, value + 6, value + 8, value + 10, value + 12);
    for (int k = 0; k < n && k < static_cast<int>(sizeof number) - 1; ++k) put(number[k]);
  }
  void group(int flag) { put(flag == flag_group ? '1' : '0'); }
  void comma() { put(','); }
  // Ends the row with CR LF and writes it.
  void end() {
    text[used++] = '\r';
    text[used++] = '\n';
    std::fwrite(text, 1, used, out);
    used = 0;
  }
  // Ends the row with CR LF and copies it to to: its length, or 0 (nothing copied) when
  // it needs more than room.
  size_t take(char* to, size_t room) {
    text[used++] = '\r';
    text[used++] = '\n';
    const size_t length = used;
    used = 0;
    if (length > room) return 0;
    std::memcpy(to, text, length);
    return length;
  }
};

// The fields of an entry's row, without its end.
void put_row(csv_row& row, const hnode* n) {
  row.text_field(n->name), row.comma(), row.count(n->count), row.comma(), row.count(n->files);
  row.comma(), row.amount(n->bytes), row.comma(), row.group(n->flag);
}
void put_row(csv_row& row, const unode* n) {
  row.text_field(n->name), row.comma(), row.count(n->count), row.comma(), row.amount(n->bytes);
  row.comma(), row.group(n->flag);
}
template <typename Node>  // referrers and agents
void put_row(csv_row& row, const Node* n) {
  row.text_field(n->name), row.comma(), row.count(n->count), row.comma(), row.group(n->flag);
}

// One file of the month: usage_MMYY_<table>.csv with its header line and rows.
template <typename Rows>
int write_table_file(const month_summary& s, export_failures& failures, const char* table,
                     const char* header, Rows&& rows) {
  char name[64];
  std::snprintf(name, sizeof name, "usage_%02d%02d_%s.csv", s.month, s.year % 100, table);
  export_output file(name, failures);
  if (file.stream() == nullptr) return 1;  // noted by export_output
  std::fputs(header, file.stream());
  std::fputs("\r\n", file.stream());
  csv_row row(file.stream());
  rows(row);
  return file.finish() ? 0 : 1;
}

// A list of names with one count each (the entry pages' visits, the missing and failing
// pages' hits): the header names the count.
template <typename Node>
int write_counted_file(const month_summary& s, export_failures& failures, const char* table,
                       const char* header, const ranked_list<Node>& top,
                       const node_table<Node>* entries) {
  return write_table_file(s, failures, table, header, [&](csv_row& row) {
    auto entry = [&row](const Node* n) {
      row.text_field(n->name), row.comma(), row.count(n->count), row.end();
    };
    if (ExportAll && entries != nullptr)
      visit_listed(*entries, entry);
    else
      for (int i = 0; i < top.count; ++i) entry(top.entries[i]);
  });
}

template <typename Node>
int write_list_file(const month_summary& s, export_failures& failures, const char* table,
                    const char* header, const ranked_list<Node>& top,
                    const node_table<Node>* entries) {
  return write_table_file(s, failures, table, header, [&](csv_row& row) {
    if (ExportAll && entries != nullptr) {
      write_listed(
          *entries,
          [](const Node* n, bool, char* out, size_t room) -> size_t {
            csv_row chunk_row(nullptr);
            put_row(chunk_row, n);
            return chunk_row.take(out, room);
          },
          [&row](const char* text, size_t length) { std::fwrite(text, 1, length, row.out); },
          [&row](const Node* n) { put_row(row, n), row.end(); });
    } else {
      for (int i = 0; i < top.count; ++i) put_row(row, top.entries[i]), row.end();
    }
  });
}

}  // namespace

int write_month_csv(const month_summary& s, export_failures& failures) {
  int failed = 0;
  failed |= write_list_file(s, failures, "sites", "name,hits,files,bytes,is_group", s.top_sites, s.site_entries);
  failed |= write_list_file(s, failures, "urls", "name,hits,bytes,is_group", s.top_urls, s.url_entries);
  failed |= write_list_file(s, failures, "referrers", "name,hits,is_group", s.top_refs, s.ref_entries);
  if (s.referring_sites)
    failed |= write_list_file(s, failures, "referring_sites", "name,hits,is_group", s.top_refsites,
                              s.refsite_entries);
  failed |= write_list_file(s, failures, "agents", "name,hits,is_group", s.top_agents, s.agent_entries);
  failed |= write_table_file(s, failures, "countries", "code,name,hits,files,bytes", [&s](csv_row& row) {
    const ranked_list<country_entry>& list = ExportAll ? s.all_countries : s.top_countries;
    for (int i = 0; i < list.count; ++i) {
      const country_entry* c = list.entries[i];
      row.text_field(country_code(c)), row.comma(), row.text_field(c->text), row.comma();
      row.count(c->count), row.comma(), row.count(c->files), row.comma(), row.amount(c->bytes);
      row.end();
    }
  });
  failed |= write_table_file(s, failures, "days", "date,hits,files,sites,bytes", [&s](csv_row& row) {
    for (int d = s.first_row_day; d <= s.last_row_day; ++d) {
      row.date(s.year, s.month, d), row.comma(), row.count(s.day_hits[d - 1]), row.comma();
      row.count(s.day_files[d - 1]), row.comma(), row.count(s.day_sites[d - 1]), row.comma();
      row.amount(s.day_bytes[d - 1]), row.end();
    }
  });
  failed |= write_table_file(s, failures, "hours", "hour,hits,files,bytes", [&s](csv_row& row) {
    for (int h = 0; h < 24; ++h) {
      row.count(static_cast<uint64_t>(h)), row.comma(), row.count(s.hour_hits[h]), row.comma();
      row.count(s.hour_files[h]), row.comma(), row.amount(s.hour_bytes[h]), row.end();
    }
  });
  if (s.visits) {
    failed |= write_table_file(s, failures, "visits", "date,visitors,visits,pages", [&s](csv_row& row) {
      for (int d = s.first_row_day; d <= s.last_row_day; ++d) {
        row.date(s.year, s.month, d), row.comma(), row.count(s.day_visitors[d - 1]), row.comma();
        row.count(s.day_visits[d - 1]), row.comma(), row.count(s.day_pages[d - 1]), row.end();
      }
    });
    failed |= write_counted_file(s, failures, "entry_pages", "name,visits", s.top_entry_pages,
                                 s.entry_page_entries);
  }
  if (s.kinds.robots_apart) {
    failed |= write_table_file(s, failures, "robots", "name,kind,ai_crawler,hits,pages,bytes,last_visit",
                               [&s](csv_row& row) {
      for (const robot_row* r : s.kinds.robots) {
        row.text_field(r->name), row.comma(), row.text_field(r->kind), row.comma();
        row.put(r->ai ? '1' : '0'), row.comma(), row.count(r->hits), row.comma();
        row.count(r->pages), row.comma(), row.amount(r->bytes), row.comma();
        row.stamp(r->last), row.end();
      }
    });
  }
  if (s.kinds.browsers) {
    const auto families = [&s, &failures](const char* table, const std::vector<const family_row*>& rows) {
      const bool visits = s.visits;
      return write_table_file(s, failures, table, visits ? "name,hits,pages,visits" : "name,hits,pages",
                              [&rows, visits](csv_row& row) {
        for (const family_row* r : rows) {
          row.text_field(r->name), row.comma(), row.count(r->hits), row.comma(), row.count(r->pages);
          if (visits) row.comma(), row.count(r->visits);
          row.end();
        }
      });
    };
    failed |= families("browsers", s.kinds.browser_families);
    failed |= families("systems", s.kinds.system_families);
  }
  if (s.missing_pages) {
    failed |= write_counted_file(s, failures, "missing", "name,hits", s.top_missing,
                                 s.missing_entries);
    failed |= write_counted_file(s, failures, "missing_referrers", "name,hits",
                                 s.top_missing_refs, s.missing_ref_entries);
    failed |= write_counted_file(s, failures, "failing", "name,hits", s.top_failing,
                                 s.failing_entries);
  }
  failed |= write_table_file(s, failures, "codes", "code,text,hits", [&s](csv_row& row) {
    for (int i = 0; i < response_count; ++i) {
      if (s.responses[i].count == 0) continue;
      if (response_status(i) != 0) row.count(static_cast<uint64_t>(response_status(i)));
      row.comma(), row.text_field(s.responses[i].text), row.comma();
      row.count(s.responses[i].count), row.end();
    }
  });
  return failed;
}
