// The configuration reader: one keyword/value line at a time, applied to the run
// settings through the keyword table. Owns the line syntax and the table; no field
// (line, keyword, value) is ever overrun. Nothing in a file ends the run; only a file
// named by -c that cannot be opened does (the caller ends it).
#include "driver/config.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/console.h"
#include "base/input_file.h"
#include "base/settings.h"
#include "lang/catalogue.h"
#include "base/nlist.h"

namespace {

constexpr int config_line_size = 4096;  // one read takes at most 4095 characters
constexpr int keyword_size = 32;        // at most 31 characters are kept
constexpr int value_size = 132;         // at most 131 characters are kept, except for
                                        // long_text values, which keep the whole line

enum class kind {
  undefined,
  text,          // heap copy into a const char* setting
  long_text,     // text of any length the line holds (a format string)
  title,         // heap copy into msg_title
  number,        // read_int into an int setting
  list,          // nlist_add to a name list
  lower_list,    // nlist_add of the value in small letters (compared with a text in small letters)
  yes_unless_n,  // on unless the value begins with 'n'
  yes_only_if_y, // on only if the value begins with 'y'
  quiet,
  really_quiet,
  gmt_time,
  output_formats,  // a list of html, json and csv into OutputFormats
  apart,         // 1 for "apart", 0 for anything else ("count")
};

struct keyword_entry {
  const char* keyword;
  kind type;
  const char** text;
  int* number;
  nlist** list;
};

constexpr keyword_entry entry(const char* k, const char** t) { return {k, kind::text, t, nullptr, nullptr}; }
constexpr keyword_entry entry(const char* k, kind y, const char** t) { return {k, y, t, nullptr, nullptr}; }
constexpr keyword_entry entry(const char* k, kind y, int* n) { return {k, y, nullptr, n, nullptr}; }
constexpr keyword_entry entry(const char* k, nlist** l) { return {k, kind::list, nullptr, nullptr, l}; }
constexpr keyword_entry entry(const char* k, kind y, nlist** l) { return {k, y, nullptr, nullptr, l}; }
constexpr keyword_entry special(const char* k, kind y) { return {k, y, nullptr, nullptr, nullptr}; }

// Entry 0 stands for an unknown keyword and is never matched.
const keyword_entry keyword_table[] = {
    special("Undefined", kind::undefined),
    entry("OutputDir", &OutputDir),
    entry("LogFile", &LogFile),
    special("ReportTitle", kind::title),
    entry("HostName", &HostName),
    entry("IgnoreHist", kind::yes_unless_n, &IgnoreHist),
    special("Quiet", kind::quiet),
    entry("TimeMe", kind::yes_unless_n, &TimeMe),
    entry("Debug", kind::yes_unless_n, &Debug),
    entry("HourlyGraph", kind::yes_unless_n, &HourlyGraph),
    entry("HourlyStats", kind::yes_unless_n, &HourlyStats),
    entry("TopSites", kind::number, &TopSites),
    entry("TopURLs", kind::number, &TopURLs),
    entry("TopReferrers", kind::number, &TopReferrers),
    entry("TopAgents", kind::number, &TopAgents),
    entry("TopCountries", kind::number, &TopCountries),
    entry("HideSite", &hide_site_list),
    entry("HideURL", &hide_url_list),
    entry("HideReferrer", &hide_ref_list),
    entry("HideAgent", &hide_agent_list),
    entry("IndexAlias", &index_alias_list),
    entry("HTMLHead", &html_head_list),
    entry("HTMLPost", &html_post_list),
    entry("HTMLTail", &html_tail_list),
    entry("MangleAgents", kind::number, &MangleAgents),
    entry("IgnoreSite", &ignore_site_list),
    entry("IgnoreURL", &ignore_url_list),
    entry("IgnoreReferrer", &ignore_ref_list),
    entry("IgnoreAgent", &ignore_agent_list),
    special("ReallyQuiet", kind::really_quiet),
    special("GMTTime", kind::gmt_time),
    entry("GroupURL", &group_url_list),
    entry("GroupSite", &group_site_list),
    entry("GroupReferrer", &group_ref_list),
    entry("GroupAgent", &group_agent_list),
    entry("GroupShading", kind::yes_only_if_y, &GroupShading),
    entry("GroupHighlight", kind::yes_only_if_y, &GroupHighlight),
    entry("Incremental", kind::yes_only_if_y, &Incremental),
    entry("IncrementalName", &IncrementalName),
    entry("HistoryName", &HistoryName),
    entry("HTMLExtension", &HTMLExtension),
    entry("HTMLPre", &html_pre_list),
    entry("HTMLBody", &html_body_list),
    entry("HTMLEnd", &html_end_list),
    entry("UseHTTPS", kind::yes_only_if_y, &UseHTTPS),
    entry("IncludeSite", &include_site_list),
    entry("IncludeURL", &include_url_list),
    entry("IncludeReferrer", &include_ref_list),
    entry("IncludeAgent", &include_agent_list),
    entry("GeoIPDatabase", &GeoIPDatabase),
    entry("LogFormat", kind::long_text, &LogFormat),
    entry("VirtualHost", kind::lower_list, &virtual_host_list),
    entry("ReorderSeconds", kind::number, &ReorderSeconds),
    special("OutputFormats", kind::output_formats),
    entry("ExportAll", kind::yes_only_if_y, &ExportAll),
    entry("Visits", kind::yes_only_if_y, &Visits),
    entry("PageType", &page_type_list),
    entry("VisitTimeout", kind::number, &VisitTimeout),
    entry("Robots", kind::apart, &Robots),
    entry("RobotList", &RobotList),
    entry("Browsers", kind::yes_only_if_y, &Browsers),
    entry("BrowserList", &BrowserList),
    entry("AnonymizeSites", kind::yes_only_if_y, &AnonymizeSites),
    entry("MissingPages", kind::yes_only_if_y, &MissingPages),
    entry("ReferringSites", kind::yes_only_if_y, &ReferringSites),
    entry("OwnHosts", &own_hosts_list),
};
static_assert(sizeof(keyword_table) / sizeof(keyword_table[0]) == 66, "66 keyword entries");

bool is_keyword_char(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The white space of the C library's isspace in the C locale.
bool is_blank(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Splits one line into keyword and value (the keyword cut to its field, the value
// the rest of the line up to its end of line). false when the line is a comment or
// has no keyword; length is the value's length.
bool split_line(const char* line, char (&keyword)[keyword_size], char (&value)[config_line_size],
                int& length) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(line);
  if (*p == '#' || *p == '\n') return false;

  // The keyword is the whole run of letters and digits; only its field is limited.
  int k = 0;
  while (is_keyword_char(*p)) {
    if (k < keyword_size - 1) keyword[k++] = static_cast<char>(*p);
    ++p;
  }
  keyword[k] = '\0';
  if (k == 0) return false;

  while (*p != '\0' && is_blank(*p)) ++p;
  int v = 0;
  while (*p != '\0' && *p != '\n' && v < config_line_size - 1) value[v++] = static_cast<char>(*p++);
  value[v] = '\0';
  length = v;
  return true;
}

// Cuts the value to what the entry keeps (value_size - 1 characters, the whole value
// for long_text) and drops the blanks at its end. false when nothing is left.
bool cut_value(const keyword_entry* e, char* value, int length) {
  int v = length;
  if ((e == nullptr || e->type != kind::long_text) && v > value_size - 1) v = value_size - 1;
  while (v > 0 && is_blank(static_cast<unsigned char>(value[v - 1]))) --v;
  value[v] = '\0';
  return v > 0;
}

// The outputs of an OutputFormats value: its words (html, json, csv) parted by blanks
// or commas. An unknown word is named with the file and left out; a value without a
// known word leaves the setting as it was.
void apply_output_formats(const char* value, const char* path) {
  int formats = 0;
  const char* p = value;
  while (*p != '\0') {
    while (*p == ',' || is_blank(static_cast<unsigned char>(*p))) ++p;
    const char* start = p;
    while (*p != '\0' && *p != ',' && !is_blank(static_cast<unsigned char>(*p))) ++p;
    const size_t length = static_cast<size_t>(p - start);
    if (length == 0) break;
    auto is = [&](const char* word) {
      return std::strlen(word) == length && std::strncmp(start, word, length) == 0;
    };
    if (is("html"))
      formats |= output_html;
    else if (is("json"))
      formats |= output_json;
    else if (is("csv"))
      formats |= output_csv;
    else
      console_error("%s '%.*s' (%s)\n", msg_bad_output_format, static_cast<int>(length), start, path);
  }
  if (formats != 0) OutputFormats = formats;
}

void apply(const keyword_entry& e, const char* value, const char* path) {
  switch (e.type) {
    case kind::undefined:
      break;
    case kind::text:
    case kind::long_text:
      *e.text = save_string(value);
      break;
    case kind::title: {
      // The title is read by every page; a failed copy keeps the current one.
      const char* copy = save_string(value);
      if (copy != nullptr) msg_title = copy;
      break;
    }
    case kind::number:
      *e.number = read_int(value);
      break;
    case kind::list:
      nlist_add(value, e.list);
      break;
    case kind::lower_list: {
      // The log's side is put in small letters (ASCII) by the format reader.
      char lowered[value_size];
      std::snprintf(lowered, sizeof lowered, "%s", value);
      for (char& c : lowered)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      nlist_add(lowered, e.list);
      break;
    }
    case kind::yes_unless_n:
      *e.number = (value[0] == 'n') ? 0 : 1;
      break;
    case kind::yes_only_if_y:
      *e.number = (value[0] == 'y') ? 1 : 0;
      break;
    case kind::quiet:
      verbosity = (value[0] == 'n') ? 2 : 1;
      break;
    case kind::really_quiet:
      if (value[0] == 'y') verbosity = 0;
      break;
    case kind::gmt_time:
      use_local_time = (value[0] == 'y') ? 0 : 1;
      break;
    case kind::output_formats:
      apply_output_formats(value, path);
      break;
    case kind::apart:
      *e.number = std::strcmp(value, "apart") == 0 ? 1 : 0;
      break;
  }
}

// Saved texts are chained behind a link so that every copy stays reachable for the
// whole run, also after its setting has been replaced by a later value.
struct saved_text {
  saved_text* next;  // the text follows the link
};
saved_text* saved_texts = nullptr;

}  // namespace

char* save_string(const char* text) {
  const size_t length = std::strlen(text);
  void* block = std::malloc(sizeof(saved_text) + length + 1);
  if (block == nullptr) return nullptr;
  saved_text* saved = static_cast<saved_text*>(block);
  saved->next = saved_texts;
  saved_texts = saved;
  char* copy = reinterpret_cast<char*>(saved + 1);
  std::memcpy(copy, text, length + 1);
  return copy;
}

bool read_config(const char* path, config_need need) {
  // Only a regular file: a FIFO or a device at the name would hold the run.
  input_check check;
  input_stream file = open_input_file(path, check);
  if (!file) {
    // A file the user named ends the run, so its message is shown at every level.
    if (need == config_need::required)
      std::fprintf(stderr, "%s %s\n", msg_config_open_error, path);
    else
      console_error("%s %s\n", msg_config_open_error, path);
    return false;
  }

  char line[config_line_size];
  char keyword[keyword_size];
  char value[config_line_size];
  while (std::fgets(line, sizeof line, file.get()) != nullptr) {
    int length = 0;
    if (!split_line(line, keyword, value, length)) continue;
    const keyword_entry* match = nullptr;
    for (size_t i = 1; i < sizeof(keyword_table) / sizeof(keyword_table[0]); ++i) {
      if (std::strcmp(keyword, keyword_table[i].keyword) == 0) {
        match = &keyword_table[i];
        break;
      }
    }
    if (!cut_value(match, value, length)) continue;
    if (match == nullptr) {
      std::printf("%s '%s' (%s)\n", msg_bad_keyword, keyword, path);
      continue;
    }
    apply(*match, value, path);
  }
  return true;
}
