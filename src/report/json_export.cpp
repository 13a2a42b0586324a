// The JSON exports, streamed into a report file through RapidJSON's Writer. Each list
// holds what the page shows (the top N, in the page's order), or with ExportAll every
// entry that is not hidden, in table order, written as the table is walked.
#include "report/json_export.h"

#include <rapidjson/filewritestream.h>
#include <rapidjson/writer.h>

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "base/settings.h"
#include "lang/codes.h"
#include "report/export_text.h"
#include "report/export_chunks.h"
#include "report/export_file.h"

namespace {

// The version of the exports' layout, written into every file; raised only when a key
// changes meaning or goes away.
constexpr int export_version = 1;

using json_writer = rapidjson::Writer<rapidjson::FileWriteStream>;

// A chunk's buffer as a RapidJSON output stream: what does not fit is dropped and noted.
struct bounded_stream {
  typedef char Ch;
  char* data;
  size_t room;
  size_t used = 0;
  bool full = false;

  void Put(char c) {
    if (used < room)
      data[used++] = c;
    else
      full = true;
  }
  void Flush() {}
};
using chunk_writer = rapidjson::Writer<bounded_stream>;

// A writer with the exports' value rules.
template <typename Writer>
struct json_out_of {
  Writer& w;
  // The document's stream and file, for text written past the writer (chunks).
  rapidjson::FileWriteStream* stream = nullptr;
  FILE* file = nullptr;

  template <size_t n>
  void key(const char (&name)[n]) {
    w.Key(name, static_cast<rapidjson::SizeType>(n - 1));
  }
  // Text from the log or the settings, carried as UTF-8.
  void text(const char* value) {
    char carried[carried_size(1024)];
    const size_t n = carry_utf8(value, carried, sizeof carried);
    w.String(carried, static_cast<rapidjson::SizeType>(n));
  }
  void count(uint64_t value) { w.Uint64(value); }
  // A byte sum: a whole number as an integer, a fraction as a number, anything not
  // finite (a damaged state file) as null.
  void amount(double value) {
    if (!std::isfinite(value))
      w.Null();
    else if (value >= 0 && value < 18446744073709551616.0 && std::floor(value) == value)
      w.Uint64(static_cast<uint64_t>(value));
    else
      w.Double(value);
  }
  // An ISO 8601 date of the summary's month; null for a day no month has.
  void date(int year, int month, int day) {
    if (day < 1 || day > 31 || month < 1 || month > 12 || year < 0 || year > 9999) {
      w.Null();
      return;
    }
    char text[16];
    const int n = std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, day);
    w.String(text, static_cast<rapidjson::SizeType>(n));
  }
  void month(int year, int month) {
    if (month < 1 || month > 12 || year < 0 || year > 9999) {
      w.Null();
      return;
    }
    char text[16];
    const int n = std::snprintf(text, sizeof text, "%04d-%02d", year, month);
    w.String(text, static_cast<rapidjson::SizeType>(n));
  }
};
using json_out = json_out_of<json_writer>;

template <typename Out>
void write_entry(Out& o, const hnode* n) {
  o.w.StartObject();
  o.key("name"), o.text(n->name);
  o.key("hits"), o.count(n->count);
  o.key("files"), o.count(n->files);
  o.key("bytes"), o.amount(n->bytes);
  o.key("is_group"), o.w.Bool(n->flag == flag_group);
  o.w.EndObject();
}
template <typename Out>
void write_entry(Out& o, const unode* n) {
  o.w.StartObject();
  o.key("name"), o.text(n->name);
  o.key("hits"), o.count(n->count);
  o.key("bytes"), o.amount(n->bytes);
  o.key("is_group"), o.w.Bool(n->flag == flag_group);
  o.w.EndObject();
}
template <typename Out, typename Node>  // referrers and agents
void write_entry(Out& o, const Node* n) {
  o.w.StartObject();
  o.key("name"), o.text(n->name);
  o.key("hits"), o.count(n->count);
  o.key("is_group"), o.w.Bool(n->flag == flag_group);
  o.w.EndObject();
}

// One table's list: how many distinct entries the month has, whether every entry is
// listed and in which order, and the entries.
template <typename Node, size_t length>
void write_list(json_out& o, const char (&name)[length], uint64_t distinct, const ranked_list<Node>& top,
                const node_table<Node>* table) {
  const bool every = ExportAll && table != nullptr;
  o.key(name);
  o.w.StartObject();
  o.key("distinct"), o.count(distinct);
  o.key("every_entry"), o.w.Bool(every);
  o.key("order"), o.w.String(every ? "table" : "hits");
  o.key("entries");
  o.w.StartArray();
  if (every)
    write_listed(
        *table,
        [](const Node* n, bool first, char* out, size_t room) -> size_t {
          // One writer a thread, made once and pointed at each entry's buffer.
          thread_local chunk_writer writer;
          bounded_stream stream{out, room};
          if (!first) stream.Put(',');
          writer.Reset(stream);
          json_out_of<chunk_writer> c{writer};
          write_entry(c, n);
          return stream.full ? 0 : stream.used;
        },
        [&o](const char* text, size_t size) {
          // The writer takes the chunk's first byte as a value of the array (and puts
          // the comma before it); the rest goes straight to the file behind it.
          o.w.RawValue(text, 1, rapidjson::kObjectType);
          o.stream->Flush();
          std::fwrite(text + 1, 1, size - 1, o.file);
        },
        [&o](const Node* n) { write_entry(o, n); });
  else
    for (int i = 0; i < top.count; ++i) write_entry(o, top.entries[i]);
  o.w.EndArray();
  o.w.EndObject();
}

// A list of names with one count each (the entry pages' visits, the missing and failing
// pages' hits): how many distinct entries, whether every entry is listed (ExportAll)
// and in which order, and the entries as name and count.
template <typename Node, size_t length, size_t key_length>
void write_counted(json_out& o, const char (&name)[length], const char (&count_key)[key_length],
                   uint64_t distinct, const ranked_list<Node>& top, const node_table<Node>* table) {
  const bool every = ExportAll && table != nullptr;
  auto entry = [&o, &count_key](const Node* n) {
    o.w.StartObject();
    o.key("name"), o.text(n->name);
    o.key(count_key), o.count(n->count);
    o.w.EndObject();
  };
  o.key(name);
  o.w.StartObject();
  o.key("distinct"), o.count(distinct);
  o.key("every_entry"), o.w.Bool(every);
  o.key("order"), o.w.String(every ? "table" : count_key);
  o.key("entries");
  o.w.StartArray();
  if (every)
    visit_listed(*table, entry);
  else
    for (int i = 0; i < top.count; ++i) entry(top.entries[i]);
  o.w.EndArray();
  o.w.EndObject();
}

// With Visits: the month's visitors, visits and pages, each day's, and the entry pages.
void write_visits(json_out& o, const month_summary& s) {
  o.key("visits");
  o.w.StartObject();
  o.key("timeout_minutes"), o.count(s.visit_timeout);
  o.key("visitors"), o.count(s.visitors);
  o.key("visits"), o.count(s.visit_count);
  o.key("pages"), o.count(s.pages);
  o.key("days");
  o.w.StartArray();
  for (int d = s.first_row_day; d <= s.last_row_day; ++d) {
    o.w.StartObject();
    o.key("date"), o.date(s.year, s.month, d);
    o.key("visitors"), o.count(s.day_visitors[d - 1]);
    o.key("visits"), o.count(s.day_visits[d - 1]);
    o.key("pages"), o.count(s.day_pages[d - 1]);
    o.w.EndObject();
  }
  o.w.EndArray();
  write_counted(o, "entry_pages", "visits", s.entry_pages, s.top_entry_pages, s.entry_page_entries);
  o.w.EndObject();
}

// With MissingPages: the URLs answering 404, the referrers that led to them, the URLs
// answering 5xx, and the month's requests of each kind.
void write_missing(json_out& o, const month_summary& s) {
  o.key("missing_pages");
  o.w.StartObject();
  o.key("missing_hits"), o.count(s.missing_hits);
  o.key("failing_hits"), o.count(s.failing_hits);
  write_counted(o, "missing", "hits", s.missing, s.top_missing, s.missing_entries);
  write_counted(o, "missing_referrers", "hits", s.missing_refs, s.top_missing_refs,
                s.missing_ref_entries);
  write_counted(o, "failing", "hits", s.failing, s.top_failing, s.failing_entries);
  o.w.EndObject();
}

void write_countries(json_out& o, const month_summary& s) {
  const ranked_list<country_entry>& list = ExportAll ? s.all_countries : s.top_countries;
  o.key("countries");
  o.w.StartObject();
  o.key("distinct"), o.count(s.countries_with_hits);
  o.key("every_entry"), o.w.Bool(ExportAll != 0);
  o.key("order"), o.w.String("hits");
  o.key("entries");
  o.w.StartArray();
  for (int i = 0; i < list.count; ++i) {
    const country_entry* c = list.entries[i];
    o.w.StartObject();
    o.key("code");
    if (country_code(c)[0] != '\0')
      o.text(country_code(c));
    else
      o.w.Null();
    o.key("name"), o.text(c->text);
    o.key("hits"), o.count(c->count);
    o.key("files"), o.count(c->files);
    o.key("bytes"), o.amount(c->bytes);
    o.w.EndObject();
  }
  o.w.EndArray();
  o.w.EndObject();
}

// A 14-digit stamp (yyyymmddhhmmss) as an ISO 8601 time; null when it has no such form.
void write_stamp(json_out& o, const char (&stamp)[15]) {
  bool digits = true;
  for (int i = 0; i < 14; ++i) digits = digits && stamp[i] >= '0' && stamp[i] <= '9';
  if (!digits) {
    o.w.Null();
    return;
  }
  char text[24];
  const int n = std::snprintf(text, sizeof text, "%.4s-%.2s-%.2sT%.2s:%.2s:%.2s", stamp, stamp + 4,
                              stamp + 6, stamp + 8, stamp + 10, stamp + 12);
  o.w.String(text, static_cast<rapidjson::SizeType>(n));
}

// With Robots apart: the robots' sums and every robot with hits, most hits first.
void write_robots(json_out& o, const month_summary& s) {
  const robot_totals& t = s.kinds.robot_sums;
  o.key("robots");
  o.w.StartObject();
  o.key("hits"), o.count(t.hits);
  o.key("pages"), o.count(t.pages);
  o.key("bytes"), o.amount(t.bytes);
  o.key("distinct"), o.count(t.robots);
  o.key("entries");
  o.w.StartArray();
  for (const robot_row* r : s.kinds.robots) {
    o.w.StartObject();
    o.key("name"), o.text(r->name);
    o.key("kind"), o.text(r->kind);
    o.key("ai_crawler"), o.w.Bool(r->ai);
    o.key("hits"), o.count(r->hits);
    o.key("pages"), o.count(r->pages);
    o.key("bytes"), o.amount(r->bytes);
    o.key("last_visit"), write_stamp(o, r->last);
    o.w.EndObject();
  }
  o.w.EndArray();
  o.w.EndObject();
}

// With Browsers yes: the browser and system families, most hits first (with Visits,
// the visits each began).
template <size_t n>
void write_families(json_out& o, const char (&name)[n], const std::vector<const family_row*>& rows,
                    bool visits) {
  o.key(name);
  o.w.StartObject();
  o.key("distinct"), o.count(rows.size());
  o.key("entries");
  o.w.StartArray();
  for (const family_row* r : rows) {
    o.w.StartObject();
    o.key("name"), o.text(r->name);
    o.key("hits"), o.count(r->hits);
    o.key("pages"), o.count(r->pages);
    if (visits) o.key("visits"), o.count(r->visits);
    o.w.EndObject();
  }
  o.w.EndArray();
  o.w.EndObject();
}

void write_head(json_out& o, const char* kind) {
  o.key("tallyvane_export"), o.w.Int(export_version);
  o.key("kind"), o.w.String(kind);
  o.key("host"), o.text(HostName ? HostName : "localhost");
}

// Streams a document into the export file of name; the writer's output is flushed
// before the file is committed.
template <typename Body>
int write_document(const char* name, export_failures& failures, Body&& body) {
  export_output file(name, failures);
  if (file.stream() == nullptr) return 1;  // noted by export_output
  char buffer[65536];
  rapidjson::FileWriteStream stream(file.stream(), buffer, sizeof buffer);
  json_writer writer(stream);
  json_out o{writer, &stream, file.stream()};
  body(o);
  stream.Put('\n');
  stream.Flush();
  return file.finish() ? 0 : 1;
}

}  // namespace

int write_month_json(const month_summary& s, export_failures& failures) {
  char name[64];
  std::snprintf(name, sizeof name, "usage_%02d%02d.json", s.month, s.year % 100);
  return write_document(name, failures, [&s](json_out& o) {
    o.w.StartObject();
    write_head(o, "month");

    o.key("period");
    o.w.StartObject();
    o.key("month"), o.month(s.year, s.month);
    o.key("first_day"), o.date(s.year, s.month, s.first_day);
    o.key("last_day"), o.date(s.year, s.month, s.last_day);
    o.key("days"), o.count(s.days);
    o.w.EndObject();

    o.key("totals");
    o.w.StartObject();
    o.key("hits"), o.count(s.hits);
    o.key("files"), o.count(s.files);
    o.key("bytes"), o.amount(s.bytes);
    o.key("sites"), o.count(s.sites);
    o.key("urls"), o.count(s.urls);
    o.key("referrers"), o.count(s.refs);
    o.key("agents"), o.count(s.agents);
    o.w.EndObject();

    o.key("maxima");
    o.w.StartObject();
    o.key("hits_per_day"), o.count(s.max_day_hits);
    o.key("hits_per_hour"), o.count(s.max_hour_hits);
    o.w.EndObject();
    o.key("averages");
    o.w.StartObject();
    o.key("hits_per_day"), o.count(s.avg_day_hits);
    o.key("hits_per_hour"), o.count(s.avg_hour_hits);
    o.w.EndObject();

    o.key("responses");
    o.w.StartArray();
    for (int i = 0; i < response_count; ++i) {
      if (s.responses[i].count == 0) continue;
      o.w.StartObject();
      o.key("code");
      if (response_status(i) != 0)
        o.w.Int(response_status(i));
      else
        o.w.Null();
      o.key("text"), o.text(s.responses[i].text);
      o.key("hits"), o.count(s.responses[i].count);
      o.w.EndObject();
    }
    o.w.EndArray();

    o.key("days");
    o.w.StartArray();
    for (int d = s.first_row_day; d <= s.last_row_day; ++d) {
      o.w.StartObject();
      o.key("date"), o.date(s.year, s.month, d);
      o.key("hits"), o.count(s.day_hits[d - 1]);
      o.key("files"), o.count(s.day_files[d - 1]);
      o.key("sites"), o.count(s.day_sites[d - 1]);
      o.key("bytes"), o.amount(s.day_bytes[d - 1]);
      o.w.EndObject();
    }
    o.w.EndArray();

    o.key("hours");
    o.w.StartArray();
    for (int h = 0; h < 24; ++h) {
      o.w.StartObject();
      o.key("hour"), o.w.Int(h);
      o.key("hits"), o.count(s.hour_hits[h]);
      o.key("files"), o.count(s.hour_files[h]);
      o.key("bytes"), o.amount(s.hour_bytes[h]);
      o.w.EndObject();
    }
    o.w.EndArray();

    write_list(o, "sites", s.sites, s.top_sites, s.site_entries);
    write_list(o, "urls", s.urls, s.top_urls, s.url_entries);
    write_list(o, "referrers", s.refs, s.top_refs, s.ref_entries);
    if (s.referring_sites)
      write_list(o, "referring_sites", s.refsites, s.top_refsites, s.refsite_entries);
    write_list(o, "agents", s.agents, s.top_agents, s.agent_entries);
    write_countries(o, s);
    if (s.visits) write_visits(o, s);
    if (s.kinds.robots_apart) write_robots(o, s);
    if (s.kinds.browsers) {
      write_families(o, "browsers", s.kinds.browser_families, s.visits);
      write_families(o, "systems", s.kinds.system_families, s.visits);
    }
    if (s.missing_pages) write_missing(o, s);
    o.w.EndObject();
  });
}

int write_index_json(const year_summary& y, export_failures& failures) {
  return write_document("index.json", failures, [&y](json_out& o) {
    o.w.StartObject();
    write_head(o, "index");
    o.key("months");
    o.w.StartArray();
    for (int i = 0; i < y.row_count; ++i) {
      const year_row& row = y.rows[i];
      o.w.StartObject();
      o.key("month"), o.month(row.year, row.month);
      o.key("first_day"), o.date(row.year, row.month, row.first_day);
      o.key("last_day"), o.date(row.year, row.month, row.last_day);
      o.key("days"), o.count(row.days);
      o.key("hits"), o.count(row.hits);
      o.key("files"), o.count(row.files);
      o.key("sites"), o.count(row.sites);
      o.key("kbytes"), o.amount(row.kbytes);
      o.key("hits_per_day"), o.count(row.avg_hits);
      o.key("files_per_day"), o.count(row.avg_files);
      char json_name[64];
      std::snprintf(json_name, sizeof json_name, "usage_%02d%02d.json", row.month, row.year % 100);
      o.key("json"), o.text(json_name);
      o.w.EndObject();
    }
    o.w.EndArray();
    o.key("totals");
    o.w.StartObject();
    o.key("hits"), o.amount(y.sum_hits);
    o.key("files"), o.amount(y.sum_files);
    o.key("kbytes"), o.amount(y.sum_kbytes);
    o.w.EndObject();
    o.w.EndObject();
  });
}
