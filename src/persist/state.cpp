// The incremental state file: saves the whole month in progress (clock, totals,
// trackers, day and hour series, response counts, the five node tables) at the end of
// a run and restores it at the start of the next one, followed by the positions of the
// logs read (stats/positions) in a section of their own, which a reader of the older
// layout takes for text after the file's end.
// Saving goes through atomic_file, so an interrupted or failed save leaves the previous
// file as it was. Restoring validates every line before the run relies on it: a damaged
// file is refused with the number of the step that failed, and everything the restore
// had set is put back to its start-up value. Lines are read through fixed buffers; no
// name is ever copied beyond its record's limit and no series is indexed out of range.
#include "persist/state.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/console.h"
#include "base/input_file.h"
#include "base/numbers.h"
#include "base/settings.h"
#include "stats/site_mask.h"
#include "lang/catalogue.h"
#include "lang/codes.h"
#include "stats/tallies.h"
#include "base/atomic_file.h"
#include "stats/agent_kinds.h"
#include "stats/model.h"
#include "stats/positions.h"
#include "stats/tables.h"
#include "stats/missing.h"
#include "stats/visits.h"

namespace {

constexpr int line_size = 4096;
constexpr int day_lines = 31;
constexpr int hour_lines = 24;
constexpr int response_lines = 40;  // entries 0..39; the last entry (505) is not kept

constexpr char head_prefix[] = "# Tallyvane ";
constexpr char sites_head[] = "# -sites- ";
constexpr char urls_head[] = "# -urls- ";
constexpr char refs_head[] = "# -referrers- ";
constexpr char agents_head[] = "# -agents- ";
constexpr char table_end[] = "# End Of Table ";
constexpr char positions_head[] = "# -positions- ";
constexpr char positions_end[] = "# End Of Table - positions\n";
constexpr char visits_head[] = "# -visits- ";
constexpr char visits_end[] = "# End Of Table - visits\n";
constexpr char entries_head[] = "# -entry pages- ";
constexpr char entries_end[] = "# End Of Table - entry pages\n";
constexpr char robots_head[] = "# -robots- ";
constexpr char robots_end[] = "# End Of Table - robots\n";
constexpr char browsers_head[] = "# -browsers- ";
constexpr char browsers_end[] = "# End Of Table - browsers\n";
constexpr char systems_head[] = "# -systems- ";
constexpr char systems_end[] = "# End Of Table - systems\n";
// The most rows an agent section may hold.
constexpr uint64_t agent_row_limit = 1u << 24;
constexpr char missing_head[] = "# -missing pages- ";
constexpr char missing_refs_head[] = "# -missing referrers- ";
constexpr char failing_head[] = "# -failing pages- ";

// Error numbers of the restore, one per step.
enum restore_error {
  err_head = 1,
  err_clock = 2,
  err_totals = 3,
  err_trackers = 4,
  err_days = 5,
  err_hours = 6,
  err_responses = 7,
  err_month_sites = 8,
  err_day_sites = 9,
  err_urls = 10,
  err_refs = 11,
  err_agents = 12,
  err_positions = 13,
  err_visits = 14,
  err_robots = 15,
  err_families = 16,
  err_missing = 17,
};

template <size_t N>
bool starts_with(const char* text, const char (&prefix)[N]) {
  return std::strncmp(text, prefix, N - 1) == 0;
}


// ---------------------------------------------------------------------------------
// Saving

template <typename Node, typename Writer>
bool walk_table(const node_table<Node>& table, Writer write) {
  for (int b = 0; b < hash_buckets; ++b) {
    for (const Node* n = table.bucket[b]; n != nullptr; n = n->next) {
      if (!write(*n)) return false;
    }
  }
  return true;
}

bool put(FILE* out, const char* text) { return std::fputs(text, out) >= 0; }

bool write_sites(FILE* out, const hnode_table& table, const char* head, const char* end) {
  if (!put(out, head)) return false;
  bool ok = walk_table(table, [out](const hnode& n) {
    return std::fprintf(out, "%s %d %llu %llu %.0f\n", n.name, n.flag, ull(n.count),
                        ull(n.files), n.bytes) >= 0;
  });
  return ok && put(out, end);
}

// With Visits, after the positions: the month's counts, each day's, every visitor (its
// key as 16 hexadecimal digits, the time of its newest request within the month, the
// day of its last distinct count, whether its open visit has had a page), then the
// entry pages as name and "flag count" lines.
bool write_visits(FILE* out) {
  const visitor_table& t = visitor_slots;
  if (std::fprintf(out, "%s%llu\n%llu %llu %llu\n", visits_head, ull(t.used),
                   ull(total_visitors), ull(total_visits), ull(total_pages)) < 0)
    return false;
  for (int d = 0; d < day_lines; ++d) {
    if (std::fprintf(out, "%llu %llu %llu\n", ull(day_visitors[d]), ull(day_visits[d]),
                     ull(day_pages[d])) < 0)
      return false;
  }
  for (size_t i = 0; i < t.capacity; ++i) {
    const visitor_slot& v = t.slots[i];
    if (v.key == 0) continue;
    if (std::fprintf(out, "%016llx %u %u %u\n", static_cast<unsigned long long>(v.key),
                     static_cast<unsigned>(v.last), static_cast<unsigned>(v.day),
                     static_cast<unsigned>(v.paged)) < 0)
      return false;
  }
  if (!put(out, visits_end) || !put(out, "# -entry pages- \n")) return false;
  if (!walk_table(entry_table, [out](const unode& n) {
        return std::fprintf(out, "%s\n%d %llu\n", n.name, n.flag, ull(n.count)) >= 0;
      }))
    return false;
  return put(out, entries_end);
}

// The robots counted apart (with Robots apart) and the browser and system families
// (with Browsers yes) of the month, rows with hits only: each a name line, then its
// numbers (a robot: AI mark, hits, pages, bytes, last time or "-", kind; a family:
// hits, pages, visits).
template <typename Row, typename Numbers>
bool write_rows(FILE* out, const char* head, const char* end, const std::vector<Row>& rows,
                Numbers numbers) {
  uint64_t count = 0;
  for (const Row& r : rows) count += r.hits != 0 ? 1 : 0;
  if (std::fprintf(out, "%s%llu\n", head, ull(count)) < 0) return false;
  for (const Row& r : rows) {
    if (r.hits == 0) continue;
    if (std::fprintf(out, "%s\n", r.name) < 0 || !numbers(r)) return false;
  }
  return put(out, end);
}

bool write_agent_rows(FILE* out) {
  if (robots_apart &&
      !write_rows(out, robots_head, robots_end, robot_rows, [out](const robot_row& r) {
        return std::fprintf(out, "%d %llu %llu %.0f %s %s\n", r.ai ? 1 : 0, ull(r.hits), ull(r.pages),
                            r.bytes, r.last[0] != '\0' ? r.last : "-",
                            r.kind[0] != '\0' ? r.kind : "-") >= 0;
      }))
    return false;
  if (!browsers_counted) return true;
  const auto family = [out](const family_row& r) {
    return std::fprintf(out, "%llu %llu %llu\n", ull(r.hits), ull(r.pages), ull(r.visits)) >= 0;
  };
  return write_rows(out, browsers_head, browsers_end, browser_rows, family) &&
         write_rows(out, systems_head, systems_end, system_rows, family);
}

// With MissingPages, after the visits: the URLs answering 404, the referrers that led
// to them and the URLs answering 5xx, each as name and "flag count" lines.
bool write_missing(FILE* out) {
  auto counts = [out](const auto& n) {
    return std::fprintf(out, "%s\n%d %llu\n", n.name, n.flag, ull(n.count)) >= 0;
  };
  return put(out, "# -missing pages- \n") && walk_table(missing_table, counts) &&
         put(out, "# End Of Table - missing pages\n") && put(out, "# -missing referrers- \n") &&
         walk_table(missing_ref_table, counts) &&
         put(out, "# End Of Table - missing referrers\n") && put(out, "# -failing pages- \n") &&
         walk_table(failing_table, counts) && put(out, "# End Of Table - failing pages\n");
}

bool write_state(FILE* out) {
  if (std::fprintf(out, "# Tallyvane V%s-%s Incremental Data - %02d/%02d/%04d %02d:%02d:%02d\n",
                   version, patch_level, clock_month, clock_day, clock_year, clock_hour,
                   clock_min, clock_sec) < 0)
    return false;
  if (std::fprintf(out, "%d %d %d %d %d %d\n", clock_year, clock_month, clock_day,
                   clock_hour, clock_min, clock_sec) < 0)
    return false;
  if (std::fprintf(out, "%llu %llu %llu %llu %llu %llu %.0f\n", ull(total_hits), ull(total_files),
                   ull(total_sites), ull(total_urls), ull(total_refs), ull(total_agents),
                   total_bytes) < 0)
    return false;
  if (std::fprintf(out, "%llu %llu %llu %d %d\n", ull(sites_today), ull(hits_this_hour),
                   ull(max_hour_hits), first_day, last_day) < 0)
    return false;
  for (int d = 0; d < day_lines; ++d) {
    if (std::fprintf(out, "%llu %llu %.0f %llu\n", ull(day_hits[d]), ull(day_files[d]),
                     day_bytes[d], ull(day_sites[d])) < 0)
      return false;
  }
  for (int h = 0; h < hour_lines; ++h) {
    if (std::fprintf(out, "%llu %llu %.0f\n", ull(hour_hits[h]), ull(hour_files[h]),
                     hour_bytes[h]) < 0)
      return false;
  }
  for (int r = 0; r < response_lines; ++r) {
    if (std::fprintf(out, "%llu\n", ull(response_table[r].count)) < 0) return false;
  }

  // Masked names are marked in their heads, so that a restore does not mask them again
  // (a host name would lose one more label).
  if (!write_sites(out, site_table,
                   AnonymizeSites != 0 ? "# -sites- (monthly, masked)\n" : "# -sites- (monthly)\n",
                   "# End Of Table - sites (monthly)\n"))
    return false;
  if (!write_sites(out, day_site_table,
                   AnonymizeSites != 0 ? "# -sites- (daily, masked)\n" : "# -sites- (daily)\n",
                   "# End Of Table - sites (daily)\n"))
    return false;

  if (!put(out, "# -urls- \n")) return false;
  if (!walk_table(url_table, [out](const unode& n) {
        return std::fprintf(out, "%s\n%d %llu %llu %.0f\n", n.name, n.flag, ull(n.count), 0ULL,
                            n.bytes) >= 0;
      }))
    return false;
  if (!put(out, "# End Of Table - urls\n")) return false;

  if (!put(out, "# -referrers- \n")) return false;
  if (total_refs != 0 && !walk_table(ref_table, [out](const rnode& n) {
        return std::fprintf(out, "%s\n%d %llu\n", n.name, n.flag, ull(n.count)) >= 0;
      }))
    return false;
  if (!put(out, "# End Of Table - referrers\n")) return false;

  if (!put(out, "# -agents- \n")) return false;
  if (total_agents != 0 && !walk_table(agent_table, [out](const anode& n) {
        return std::fprintf(out, "%s\n%d %llu\n", n.name, n.flag, ull(n.count)) >= 0;
      }))
    return false;
  if (!put(out, "# End Of Table - agents\n")) return false;

  // Each log read: the hash of its first bytes (16 hexadecimal digits), how many bytes
  // were hashed, the place in its text where reading stopped and the lines before it.
  if (std::fprintf(out, "%s%d\n", positions_head, known_position_count) < 0) return false;
  for (int i = 0; i < known_position_count; ++i) {
    const log_position& p = known_positions[i];
    if (std::fprintf(out, "%016llx %u %llu %llu\n", static_cast<unsigned long long>(p.hash),
                     static_cast<unsigned>(p.hashed), static_cast<unsigned long long>(p.offset),
                     static_cast<unsigned long long>(p.lines)) < 0)
      return false;
  }
  if (!put(out, positions_end)) return false;
  if (Visits && !write_visits(out)) return false;
  if (!write_agent_rows(out)) return false;
  return !MissingPages || write_missing(out);
}

// ---------------------------------------------------------------------------------
// Restoring

// Reads blank-separated numbers the way the formatted input of the C library does
// (leading white space skipped, conversion stops at the first character that does not
// belong to the number), but refuses what that input would silently turn into
// garbage: missing numbers, values outside the target type, signs on counters,
// infinite or undefined byte totals.
struct number_reader {
  const char* p;

  void skip_space() {
    while (*p != '\0' && std::isspace(static_cast<unsigned char>(*p))) ++p;
  }

  bool next_int(int& out) {
    skip_space();
    char* end = nullptr;
    errno = 0;
    long value = std::strtol(p, &end, 10);
    if (end == p || errno == ERANGE || value < INT_MIN || value > INT_MAX) return false;
    out = static_cast<int>(value);
    p = end;
    return true;
  }

  // An unsigned counter up to stored_count_limit: a larger value is refused, never
  // wrapped.
  bool next_counter(uint64_t& out) {
    skip_space();
    if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
    char* end = nullptr;
    errno = 0;
    const unsigned long long value = std::strtoull(p, &end, 10);
    if (end == p || errno == ERANGE || value > stored_count_limit) return false;
    out = value;
    p = end;
    return true;
  }

  bool next_bytes(double& out) {
    skip_space();
    char* end = nullptr;
    double value = std::strtod(p, &end);
    if (end == p || !std::isfinite(value)) return false;
    out = value;
    p = end;
    return true;
  }

  bool at_end() const { return *p == '\0'; }
};

bool valid_flag(int flag) { return flag >= flag_plain && flag <= flag_group; }

bool next_line(FILE* in, char* line) { return std::fgets(line, line_size, in) != nullptr; }

void strip_line_end(char* line) {
  size_t n = std::strlen(line);
  if (n > 0 && line[n - 1] == '\n') line[n - 1] = '\0';
}

void cut_to(char* name, size_t limit) {
  if (std::strlen(name) > limit) name[limit] = '\0';
}

bool read_clock(const char* line) {
  number_reader in{line};
  int v[6];
  for (int& field : v) {
    if (!in.next_int(field)) return false;
  }
  const int year = v[0], month = v[1], day = v[2], hour = v[3], min = v[4], sec = v[5];
  if (year < 0 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31 ||
      hour < 0 || hour > 23 || min < 0 || min > 59 || sec < 0 || sec > 59)
    return false;
  clock_year = year;
  clock_month = month;
  clock_day = day;
  clock_hour = hour;
  clock_min = min;
  clock_sec = sec;
  std::snprintf(last_stamp, sizeof last_stamp, "%04d%02d%02d%02d%02d%02d", year, month, day,
                hour, min, sec);
  return true;
}

bool read_totals(const char* line) {
  number_reader in{line};
  uint64_t hits, files, sites, urls, refs, agents;
  double bytes;
  if (!in.next_counter(hits) || !in.next_counter(files) || !in.next_counter(sites) ||
      !in.next_counter(urls) || !in.next_counter(refs) || !in.next_counter(agents) ||
      !in.next_bytes(bytes))
    return false;
  total_hits = hits;
  total_files = files;
  total_sites = sites;
  total_urls = urls;
  total_refs = refs;
  total_agents = agents;
  total_bytes = bytes;
  return true;
}

bool read_trackers(const char* line) {
  number_reader in{line};
  uint64_t today, this_hour, max_hour;
  int first, last;
  if (!in.next_counter(today) || !in.next_counter(this_hour) || !in.next_counter(max_hour) ||
      !in.next_int(first) || !in.next_int(last))
    return false;
  if (first < 1 || first > day_lines || last < 1 || last > day_lines) return false;
  sites_today = today;
  hits_this_hour = this_hour;
  max_hour_hits = max_hour;
  first_day = first;
  last_day = last;
  return true;
}

bool read_day(const char* line, int d) {
  number_reader in{line};
  uint64_t hits, files, sites;
  double bytes;
  if (!in.next_counter(hits) || !in.next_counter(files) || !in.next_bytes(bytes) ||
      !in.next_counter(sites))
    return false;
  day_hits[d] = hits;
  day_files[d] = files;
  day_bytes[d] = bytes;
  day_sites[d] = sites;
  return true;
}

bool read_hour(const char* line, int h) {
  number_reader in{line};
  uint64_t hits, files;
  double bytes;
  if (!in.next_counter(hits) || !in.next_counter(files) || !in.next_bytes(bytes)) return false;
  hour_hits[h] = hits;
  hour_files[h] = files;
  hour_bytes[h] = bytes;
  return true;
}

bool read_response(const char* line, int r) {
  number_reader in{line};
  uint64_t count;
  if (!in.next_counter(count)) return false;
  response_table[r].count = count;
  return true;
}

struct site_record {
  char* name;
  int flag;
  uint64_t count;
  uint64_t files;
  double bytes;
};

// A site line is "name flag count files bytes". It is split from the right at blanks
// only: the last four fields are the numbers and the name is everything before them,
// so a name holding tabs (or a group name holding blanks) reads back whole. Each
// number must fill its field completely.
bool split_site_line(char* line, site_record& rec) {
  char* fields[4];
  char* end = line + std::strlen(line);
  for (int k = 3; k >= 0; --k) {
    char* start = end;
    while (start > line && start[-1] != ' ') --start;
    if (start == line) return false;  // no blank left to separate the name
    fields[k] = start;
    end = start - 1;
    *end = '\0';
  }
  number_reader flag{fields[0]}, count{fields[1]}, files{fields[2]}, bytes{fields[3]};
  if (!flag.next_int(rec.flag) || !flag.at_end() || !valid_flag(rec.flag)) return false;
  if (!count.next_counter(rec.count) || !count.at_end()) return false;
  if (!files.next_counter(rec.files) || !files.at_end()) return false;
  if (!bytes.next_bytes(rec.bytes) || !bytes.at_end()) return false;
  rec.name = line;
  cut_to(rec.name, hnode_name_limit);
  return true;
}

int read_site_section(FILE* in, char* line, hnode_table& table, const char* add_error,
                      int error) {
  if (!next_line(in, line) || !starts_with(line, sites_head)) return error;
  const bool masked = std::strstr(line, ", masked)") != nullptr;
  const bool mask = AnonymizeSites != 0 && !masked;
  // Masked names cannot be unmasked: the month goes on with them beside whole ones.
  if (masked && AnonymizeSites == 0 && &table == &site_table)
    console_error("%s %s\n", msg_state_masked_sites, IncrementalName);
  while (next_line(in, line)) {
    if (starts_with(line, table_end)) return 0;
    strip_line_end(line);
    site_record rec{};
    if (!split_site_line(line, rec)) return error;
    // A state saved without AnonymizeSites holds whole names: they are masked as they
    // come in, so that none of them is written again.
    char masked[hnode_name_limit + 1 > 48 ? hnode_name_limit + 1 : 48];
    if (mask && rec.flag == flag_plain) {
      const size_t length = std::strlen(rec.name);
      std::memcpy(masked, rec.name, length + 1);
      mask_site(masked, length, sizeof masked);
      rec.name = masked;
    }
    if (hnode_add(rec.name, rec.flag, rec.count, rec.files, rec.bytes, discard_count,
                  table) != 0)
      console_error("%s %s\n", add_error, rec.name);
  }
  return 0;
}

// A line beginning with "# End Of Table " ends the section unless a number line
// follows it: then it is the name of a record (user agents are whatever text a client
// sent), which the writer puts on its own line like any other. A real section end is
// followed by the next head or by the end of the file, never by a digit. Looking ahead
// needs a file that can seek back; one that cannot takes the line as the section end.
bool is_section_end(FILE* in, const char* line) {
  if (!starts_with(line, table_end)) return false;
  const long mark = std::ftell(in);
  if (mark < 0) return true;
  char next[line_size];
  const bool record = next_line(in, next) && std::isdigit(static_cast<unsigned char>(next[0]));
  if (std::fseek(in, mark, SEEK_SET) != 0) return true;
  return !record;
}

// Reads the name line of a two-line record into name (cut to limit) and its number
// line into numbers. 0 at the section end (or the end of the file), 1 for a record,
// -1 when the number line is missing or does not begin with a digit.
int read_record_lines(FILE* in, char* name, char* numbers, size_t limit) {
  if (!next_line(in, name) || is_section_end(in, name)) return 0;
  strip_line_end(name);
  cut_to(name, limit);
  if (!next_line(in, numbers) || !std::isdigit(static_cast<unsigned char>(numbers[0])))
    return -1;
  return 1;
}

int read_url_section(FILE* in, char* name, char* numbers) {
  if (!next_line(in, name) || !starts_with(name, urls_head)) return err_urls;
  for (;;) {
    int got = read_record_lines(in, name, numbers, unode_name_limit);
    if (got == 0) return 0;
    if (got < 0) return err_urls;
    number_reader nums{numbers};
    int flag;
    uint64_t count, reserved;
    double bytes;
    if (!nums.next_int(flag) || !valid_flag(flag) || !nums.next_counter(count) ||
        !nums.next_counter(reserved) || !nums.next_bytes(bytes))
      return err_urls;
    if (unode_add(name, flag, count, bytes, discard_count, url_table) != 0)
      console_error("%s %s\n", msg_add_url_error, name);
  }
}

// Referrer and agent sections share their shape: name line, then "flag count".
// With head_read, the head line is already in name.
template <size_t N, typename Add>
int read_named_counts(FILE* in, char* name, char* numbers, const char (&head)[N],
                      size_t limit, int error, Add add, bool head_read = false) {
  if (!head_read && !next_line(in, name)) return error;
  if (!starts_with(name, head)) return error;
  for (;;) {
    int got = read_record_lines(in, name, numbers, limit);
    if (got == 0) return 0;
    if (got < 0) return error;
    number_reader nums{numbers};
    int flag;
    uint64_t count;
    if (!nums.next_int(flag) || !valid_flag(flag) || !nums.next_counter(count)) return error;
    add(name, flag, count);
  }
}

// A whole decimal number from 0 to max, digits only, up to the next blank or the end.
bool whole_number(const char*& p, uint64_t max, uint64_t& out) {
  if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
  uint64_t value = 0;
  for (; std::isdigit(static_cast<unsigned char>(*p)); ++p) {
    const uint64_t digit = static_cast<uint64_t>(*p - '0');
    if (value > (max - digit) / 10) return false;
    value = value * 10 + digit;
  }
  out = value;
  return true;
}

// Exactly 16 small hexadecimal digits.
bool hex16(const char*& p, uint64_t& out) {
  uint64_t value = 0;
  for (int i = 0; i < 16; ++i, ++p) {
    const char c = *p;
    int digit;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else
      return false;
    value = value << 4 | static_cast<uint64_t>(digit);
  }
  out = value;
  return true;
}

// "hash hashed offset lines": 16 hexadecimal digits, 1 to identity_length, 1 to
// 2^63 - 1, and 0 to offset (a line takes at least its line end), one blank between
// them and nothing after.
bool read_position(const char* line, log_position& entry) {
  uint64_t hash = 0;
  const char* p = line;
  if (!hex16(p, hash)) return false;
  uint64_t hashed = 0, offset = 0, lines = 0;
  if (*p++ != ' ' || !whole_number(p, identity_length, hashed) || hashed == 0) return false;
  if (*p++ != ' ' || !whole_number(p, INT64_MAX, offset) || offset == 0) return false;
  if (*p++ != ' ' || !whole_number(p, offset, lines)) return false;
  if (*p != '\n' && *p != '\0') return false;
  entry = {hash, static_cast<uint32_t>(hashed), offset, lines};
  return true;
}

// The count of an agent section's head line (at most agent_row_limit), or false.
template <size_t N>
bool section_count(const char* line, const char (&head)[N], uint64_t& count) {
  if (!starts_with(line, head)) return false;
  const char* p = line + N - 1;
  return whole_number(p, agent_row_limit, count) && std::strcmp(p, "\n") == 0;
}

// A robot's numbers line: AI mark, hits, pages, bytes, last time ("-" or 14 digits), kind.
bool read_robot_numbers(char* line, robot_row& r, char (&kind)[robot_kind_size]) {
  number_reader nums{line};
  int ai = 0;
  double bytes = 0;
  if (!nums.next_int(ai) || (ai != 0 && ai != 1) || !nums.next_counter(r.hits) ||
      !nums.next_counter(r.pages) || !nums.next_bytes(bytes) || bytes < 0)
    return false;
  r.ai = ai == 1;
  r.bytes = bytes;
  char last[16];
  char kind_text[robot_kind_size];
  int used = 0;
  if (std::sscanf(nums.p, " %15s %23s%n", last, kind_text, &used) != 2 || nums.p[used] != '\0')
    return false;
  if (std::strcmp(last, "-") == 0) {
    r.last[0] = '\0';
  } else {
    if (std::strlen(last) != 14) return false;
    for (int i = 0; i < 14; ++i)
      if (!std::isdigit(static_cast<unsigned char>(last[i]))) return false;
    std::memcpy(r.last, last, sizeof r.last);
  }
  std::snprintf(kind, sizeof kind, "%s", std::strcmp(kind_text, "-") == 0 ? "" : kind_text);
  return true;
}

// The sections of the robots and of the families, each optional, line holding the head
// of the first, then the end of the file or the missing pages (more: line holds their
// head). A robots section without Robots apart refuses the state
// as it stands (state_needs_robots); families without Browsers yes are passed over.
int read_agent_rows(FILE* in, char* line, bool& more) {
  uint64_t count = 0;
  if (starts_with(line, robots_head)) {
    if (!section_count(line, robots_head, count)) return err_robots;
    if (!robots_apart) return state_needs_robots;
    for (uint64_t i = 0; i < count; ++i) {
      char numbers[line_size];
      if (!next_line(in, line) || !next_line(in, numbers)) return err_robots;
      strip_line_end(line);
      strip_line_end(numbers);
      robot_row r;
      char kind[robot_kind_size];
      if (line[0] == '\0' || !read_robot_numbers(numbers, r, kind)) return err_robots;
      const int row = robot_row_named(line, kind, r.ai);
      if (row < 0) return err_robots;
      robot_row& kept = robot_rows[static_cast<size_t>(row)];
      kept.hits += r.hits;
      kept.pages += r.pages;
      kept.bytes += r.bytes;
      if (std::strcmp(r.last, kept.last) > 0) std::memcpy(kept.last, r.last, sizeof kept.last);
    }
    if (!next_line(in, line) || std::strcmp(line, robots_end) != 0) return err_robots;
    if (!next_line(in, line)) return 0;
    if (starts_with(line, missing_head)) {
      more = true;
      return 0;
    }
  }
  const auto families = [in, line, &count](const char* end, int (*row_named)(std::string_view),
                                           std::vector<family_row>& rows) {
    for (uint64_t i = 0; i < count; ++i) {
      char numbers[line_size];
      if (!next_line(in, line) || !next_line(in, numbers)) return false;
      strip_line_end(line);
      strip_line_end(numbers);
      number_reader nums{numbers};
      uint64_t hits = 0, pages = 0, visits = 0;
      if (line[0] == '\0' || !nums.next_counter(hits) || !nums.next_counter(pages) ||
          !nums.next_counter(visits) || !nums.at_end())
        return false;
      if (!browsers_counted) continue;
      const int row = row_named(line);
      if (row < 0) return false;
      rows[static_cast<size_t>(row)].hits += hits;
      rows[static_cast<size_t>(row)].pages += pages;
      rows[static_cast<size_t>(row)].visits += visits;
    }
    return next_line(in, line) && std::strcmp(line, end) == 0;
  };
  if (!section_count(line, browsers_head, count) ||
      !families(browsers_end, browser_row_named, browser_rows))
    return err_families;
  if (!next_line(in, line) || !section_count(line, systems_head, count) ||
      !families(systems_end, system_row_named, system_rows))
    return err_families;
  more = next_line(in, line);
  return more && !starts_with(line, missing_head) ? err_families : 0;
}

// After the agents: the end of a file of the older layout, or the positions section,
// whose head gives the count of its lines (at most position_limit), each an entry,
// then its end line and the end of the file.
int read_positions(FILE* in, char* line) {
  if (!next_line(in, line)) return 0;
  if (!starts_with(line, positions_head)) return err_positions;
  const char* p = line + sizeof positions_head - 1;
  uint64_t count = 0;
  if (!whole_number(p, position_limit, count) || std::strcmp(p, "\n") != 0) return err_positions;
  for (uint64_t i = 0; i < count; ++i) {
    log_position entry;
    if (!next_line(in, line) || !read_position(line, entry) || !position_append(entry))
      return err_positions;
  }
  if (!next_line(in, line) || std::strcmp(line, positions_end) != 0) return err_positions;
  positions_restored = true;
  return 0;
}

// A line of count numbers (counters), blank-separated, nothing after them.
bool read_counters(const char* line, uint64_t* out, int count) {
  number_reader nums{line};
  for (int i = 0; i < count; ++i)
    if (!nums.next_counter(out[i])) return false;
  nums.skip_space();
  return nums.at_end();
}

// "key last day paged": 16 hexadecimal digits (not all zero), a time within the month,
// a day 1 to 31, 0 or 1.
bool read_visitor(const char* line, visitor_slot& v) {
  const char* p = line;
  uint64_t key = 0, last = 0, day = 0;
  if (!hex16(p, key) || key == 0) return false;
  if (*p++ != ' ' || !whole_number(p, month_seconds(31, 23, 59, 59), last)) return false;
  if (*p++ != ' ' || !whole_number(p, 31, day) || day == 0) return false;
  if (*p++ != ' ' || (*p != '0' && *p != '1')) return false;
  const int paged = *p++ - '0';
  if (*p != '\n' && *p != '\0') return false;
  v = {key, static_cast<uint32_t>(last), static_cast<uint8_t>(day), static_cast<uint8_t>(paged)};
  return true;
}

// After the positions, line holding its head: the visits section (its head gives the
// count of visitor lines) and the entry pages. Read also by a run without Visits,
// which drops them with a warning.
int read_visits(FILE* in, char* line, char* numbers) {
  const char* p = line + sizeof visits_head - 1;
  uint64_t count = 0;
  if (!whole_number(p, stored_count_limit, count) || std::strcmp(p, "\n") != 0) return err_visits;
  uint64_t totals[3];
  if (!next_line(in, line) || !read_counters(line, totals, 3)) return err_visits;
  total_visitors = totals[0];
  total_visits = totals[1];
  total_pages = totals[2];
  for (int d = 0; d < day_lines; ++d) {
    uint64_t day[3];
    if (!next_line(in, line) || !read_counters(line, day, 3)) return err_visits;
    day_visitors[d] = day[0];
    day_visits[d] = day[1];
    day_pages[d] = day[2];
  }
  for (uint64_t i = 0; i < count; ++i) {
    visitor_slot v;
    if (!next_line(in, line) || !read_visitor(line, v) || !visitor_restore(v)) return err_visits;
  }
  if (!next_line(in, line) || std::strcmp(line, visits_end) != 0) return err_visits;
  const int error = read_named_counts(in, line, numbers, entries_head, unode_name_limit, err_visits,
                                      [](char* name, int flag, uint64_t n) {
                                        if (unode_add(name, flag, n, 0, total_entry_pages,
                                                      entry_table) != 0)
                                          console_error("%s %s\n", msg_add_url_error, name);
                                      });
  if (error != 0) return error;
  if (!Visits) {
    console_error("%s %s\n", msg_state_visits_dropped, IncrementalName);
    visits_clear();
  }
  return 0;
}

// The missing and failing pages, the head of the first table in line. Read also by a
// run without MissingPages, which drops them with a warning.
int read_missing(FILE* in, char* line, char* numbers) {
  // read_named_counts reads the head line itself: the first one is put back by name.
  auto url_add = [](unode_table& table, uint64_t& counter) {
    return [&table, &counter](char* name, int flag, uint64_t n) {
      if (unode_add(name, flag, n, 0, counter, table) != 0)
        console_error("%s %s\n", msg_add_url_error, name);
    };
  };
  int error = read_named_counts(in, line, numbers, missing_head, unode_name_limit, err_missing,
                                url_add(missing_table, total_missing), true);
  if (error != 0) return error;
  error = read_named_counts(in, line, numbers, missing_refs_head, rnode_name_limit, err_missing,
                            [](char* name, int flag, uint64_t n) {
                              if (rnode_add(name, flag, n, total_missing_refs,
                                            missing_ref_table) != 0)
                                console_error("%s %s\n", msg_add_ref_error, name);
                            });
  if (error != 0) return error;
  error = read_named_counts(in, line, numbers, failing_head, unode_name_limit, err_missing,
                            url_add(failing_table, total_failing));
  if (error != 0) return error;
  if (!MissingPages) {
    console_error("%s %s\n", msg_state_missing_dropped, IncrementalName);
    missing_clear();
  }
  return 0;
}

// After the positions: the end of the file, or the sections of the parts that are on,
// each at most once in this order (visits, robots and families, missing pages), then
// the end of the file.
int read_optional_sections(FILE* in, char* line, char* numbers) {
  int unknown = err_visits;  // a line that begins no section in its place
  if (!next_line(in, line)) return 0;
  if (starts_with(line, visits_head)) {
    const int error = read_visits(in, line, numbers);
    if (error != 0) return error;
    if (!next_line(in, line)) return 0;
  }
  if (starts_with(line, robots_head) || starts_with(line, browsers_head)) {
    bool more = false;
    const int error = read_agent_rows(in, line, more);
    if (error != 0) return error;
    if (!more) return 0;
  }
  if (starts_with(line, missing_head)) {
    const int error = read_missing(in, line, numbers);
    if (error != 0) return error;
    unknown = err_missing;
    if (!next_line(in, line)) return 0;
  }
  return unknown;
}

int restore_from(FILE* in) {
  char line[line_size];
  char numbers[line_size];

  if (!next_line(in, line) || !starts_with(line, head_prefix)) return err_head;
  if (!next_line(in, line) || !read_clock(line)) return err_clock;
  if (!next_line(in, line) || !read_totals(line)) return err_totals;
  if (!next_line(in, line) || !read_trackers(line)) return err_trackers;
  for (int d = 0; d < day_lines; ++d) {
    if (!next_line(in, line) || !read_day(line, d)) return err_days;
  }
  for (int h = 0; h < hour_lines; ++h) {
    if (!next_line(in, line) || !read_hour(line, h)) return err_hours;
  }
  for (int r = 0; r < response_lines; ++r) {
    if (!next_line(in, line) || !read_response(line, r)) return err_responses;
  }

  int error = read_site_section(in, line, site_table, msg_add_site_error, err_month_sites);
  if (error != 0) return error;
  error = read_site_section(in, line, day_site_table, msg_add_day_site_error, err_day_sites);
  if (error != 0) return error;
  error = read_url_section(in, line, numbers);
  if (error != 0) return error;
  error = read_named_counts(in, line, numbers, refs_head, rnode_name_limit, err_refs,
                            [](char* name, int flag, uint64_t count) {
                              if (rnode_add(name, flag, count, discard_count, ref_table) != 0)
                                console_error("%s %s\n", msg_add_ref_error, name);
                            });
  if (error != 0) return error;
  error = read_named_counts(in, line, numbers, agents_head, anode_name_limit, err_agents,
                            [](char* name, int flag, uint64_t count) {
                              if (anode_add(name, flag, count, discard_count, agent_table) != 0)
                                console_error("%s %s\n", msg_add_agent_error, name);
                            });
  if (error != 0) return error;
  error = read_positions(in, line);
  if (error != 0) return error;
  return read_optional_sections(in, line, numbers);
}

}  // namespace

const char state_damaged_suffix[] = ".damaged";

namespace {

bool restore_failed = false;  // the state file at IncrementalName did not restore
char kept_name[4096] = "";    // where the refused state file lies

// Moves the state file that did not restore to its .damaged name (replacing an older
// one), so that the operator may still repair it. true when it is out of the way.
bool keep_damaged_file() {
  char kept[4096];
  const int n = std::snprintf(kept, sizeof kept, "%s%s", IncrementalName, state_damaged_suffix);
  if (n < 0 || static_cast<size_t>(n) >= sizeof kept) {
    output_failed(msg_save_error, IncrementalName, ENAMETOOLONG);
    return false;
  }
  if (std::rename(IncrementalName, kept) != 0 && errno != ENOENT) {
    output_failed(msg_save_error, kept, errno);
    return false;
  }
  restore_failed = false;
  std::snprintf(kept_name, sizeof kept_name, "%s", kept);
  return true;
}

}  // namespace

const char* state_kept_name() { return restore_failed ? IncrementalName : kept_name; }

int state_save() {
  // The damaged file is never overwritten: when it cannot be kept, nothing is saved.
  if (restore_failed && !keep_damaged_file()) return 1;

  atomic_file file;
  if (!atomic_open(file, IncrementalName)) {
    output_failed(msg_save_error, IncrementalName, file.error);
    return 1;
  }

  char clock_text[64];
  std::snprintf(clock_text, sizeof clock_text, "%02d/%02d/%04d %02d:%02d:%02d", clock_month,
                clock_day, clock_year, clock_hour, clock_min, clock_sec);
  console_info("%s [%s]\n", msg_saving_run_data, clock_text);

  bool ok = write_state(file.stream);
  if (atomic_commit(file, ok)) return 0;
  output_failed(msg_save_error, IncrementalName, file.error);
  return 1;
}

int state_restore() {
  restore_failed = false;
  positions_clear();
  input_check check;
  input_stream file = open_input_file(IncrementalName, check);
  if (check.status == input_status::missing) {
    console_info("%s\n", msg_run_data_not_found);
    return 0;
  }
  if (!file) {
    console_error("%s %s: %s\n", msg_run_data_read_error, IncrementalName, input_reason(check));
    return 0;
  }
  console_info("%s %s\n", msg_reading_run_data, IncrementalName);

  int error = restore_from(file.get());
  if (error == state_needs_robots) {
    // Not damaged: kept as it is for a run with Robots apart.
    reset_month_model();
    positions_clear();
    return error;
  }
  if (error != 0) {
    reset_month_model();
    positions_clear();
    // Set aside at once, whether or not this run saves a state of its own.
    file.reset();
    restore_failed = true;
    (void)keep_damaged_file();
    return error;
  }
  after_restore = 1;
  return 0;
}
