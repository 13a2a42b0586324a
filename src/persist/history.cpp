// The history file: reads the twelve monthly summary lines into the history slots at
// start-up and writes them back at the end of a run. Writing goes through atomic_file,
// so the previous file survives any failure or interruption of the write.
// Only a regular file is read, and at most read_limit lines of it. Never indexes a slot
// outside 0..11; reads lines through one fixed buffer. A line with a value no run
// writes (a year outside a log date's 0..9999, a negative count or one beyond 2^63 - 1,
// kilobytes that are not a finite positive number, days outside 1..31 or in the wrong
// order) is passed over with a warning.
#include "persist/history.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/console.h"
#include "base/input_file.h"
#include "base/numbers.h"
#include "base/settings.h"
#include "lang/catalogue.h"
#include "base/atomic_file.h"
#include "stats/model.h"

namespace {

constexpr int history_slots = 12;
constexpr int line_size = 4096;
// The reads a history is taken from at most: twelve month lines are all a run writes,
// so a longer file is no history (or one planted at its name).
constexpr int read_limit = 10000;
// The years of a month line: those of a log's dates (intake/record).
constexpr int first_year = 0;
constexpr int last_year = 9999;

// The fields of a month line, read in order up to the first one that does not convert
// (as the C library's formatted input reads them: blanks skipped, each number ending at
// the first character that does not belong to it).
struct month_line {
  int fields = 0;
  bool in_range = true;  // every field read holds a value its slot can keep
  int month = 0, year = 0, first = 0, last = 0;
  uint64_t hits = 0, files = 0, sites = 0;
  double kbytes = 0;
};

struct field_reader {
  const char* p;

  void skip_space() {
    while (*p != '\0' && std::isspace(static_cast<unsigned char>(*p))) ++p;
  }
  // false when no number starts here; ok false when it is outside [low, high].
  bool next_int(int& out, long low, long high, bool& ok) {
    skip_space();
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(p, &end, 10);
    if (end == p) return false;
    if (errno == ERANGE || value < low || value > high) ok = false;
    out = static_cast<int>(value < low ? low : value > high ? high : value);
    p = end;
    return true;
  }
  // A count: digits only (a sign is out of range), at most stored_count_limit.
  bool next_count(uint64_t& out, bool& ok) {
    skip_space();
    const bool sign = *p == '-' || *p == '+';
    const char* digits = sign ? p + 1 : p;
    if (!std::isdigit(static_cast<unsigned char>(*digits))) return false;
    char* end = nullptr;
    errno = 0;
    const unsigned long long value = std::strtoull(digits, &end, 10);
    if (*p == '-' || errno == ERANGE || value > stored_count_limit) ok = false;
    out = value;
    p = end;
    return true;
  }
  // Kilobytes: finite and not negative.
  bool next_kbytes(double& out, bool& ok) {
    skip_space();
    char* end = nullptr;
    const double value = std::strtod(p, &end);
    if (end == p) return false;
    if (!std::isfinite(value) || value < 0) ok = false;
    out = value;
    p = end;
    return true;
  }
};

month_line read_month_line(const char* line) {
  month_line m;
  field_reader in{line};
  bool& ok = m.in_range;
  if (!in.next_int(m.month, 1, history_slots, ok)) return m;
  m.fields = 1;
  if (!in.next_int(m.year, first_year, last_year, ok)) return m;
  m.fields = 2;
  if (!in.next_count(m.hits, ok)) return m;
  m.fields = 3;
  if (!in.next_count(m.files, ok)) return m;
  m.fields = 4;
  if (!in.next_count(m.sites, ok)) return m;
  m.fields = 5;
  if (!in.next_kbytes(m.kbytes, ok)) return m;
  m.fields = 6;
  if (!in.next_int(m.first, 1, 31, ok)) return m;
  m.fields = 7;
  if (!in.next_int(m.last, 1, 31, ok)) return m;
  m.fields = 8;
  if (m.first > m.last) ok = false;
  return m;
}

// Puts the fields of a month line into slot m-1; the fields after the last one read
// keep what the slot held. false, leaving the slot as it was, when the slot would then
// hold a month no run writes (a line cut short over an empty slot, days out of order),
// so that every slot read is one that the next write puts back unchanged.
bool store_month_line(const month_line& line, int m) {
  const int slot = m - 1;
  const int fields = line.fields;
  if (fields == 0) return true;
  const int year = fields >= 2 ? line.year : history_year[slot];
  const double kbytes = fields >= 6 ? line.kbytes : history_kbytes[slot];
  const int first = fields >= 7 ? line.first : history_first_day[slot];
  const int last = fields >= 8 ? line.last : history_last_day[slot];
  if (year < first_year || year > last_year || !std::isfinite(kbytes) || kbytes < 0 || first < 1 ||
      first > 31 || last < 1 || last > 31 || first > last)
    return false;
  history_month[slot] = line.month;
  history_year[slot] = year;
  if (fields >= 3) history_hits[slot] = line.hits;
  if (fields >= 4) history_files[slot] = line.files;
  if (fields >= 5) history_sites[slot] = line.sites;
  history_kbytes[slot] = kbytes;
  history_first_day[slot] = first;
  history_last_day[slot] = last;
  return true;
}

// Reads the next line as fgets would (at most line_size - 1 bytes, up to and with its
// line feed) into line, NUL-terminated, with the number of bytes read in length, NUL
// bytes among them included; false at the end of the file.
bool read_line(FILE* in, char (&line)[line_size], size_t& length) {
  length = 0;
  int c = 0;
  while (length < line_size - 1 && (c = std::getc(in)) != EOF) {
    line[length++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  line[length] = '\0';
  return length > 0;
}

}  // namespace

void history_read() {
  clear_history();

  input_check check;
  input_stream file = open_input_file(HistoryName, check);
  if (check.status == input_status::missing) {
    console_info("%s\n", msg_history_not_found);
    return;
  }
  if (!file) {
    console_error("%s %s: %s\n", msg_history_read_error, HistoryName, input_reason(check));
    return;
  }
  console_info("%s %s\n", msg_reading_history, HistoryName);

  char line[line_size];
  int line_number = 0;
  int reads = 0;
  bool line_start = true;  // the read begins a line of the file (not a long line's rest)
  size_t length = 0;
  while (read_line(file.get(), line, length)) {
    if (++reads > read_limit) {
      console_error("%s %s:%d\n", msg_history_too_long, HistoryName, line_number);
      return;
    }
    if (line_start) ++line_number;
    line_start = length > 0 && line[length - 1] == '\n';
    int m = read_int(line);
    if (m < 1 || m > history_slots) {
      console_error("%s (mth=%d)\n", msg_history_bad_record, m);
      continue;
    }
    // A value no run writes: the line is passed over and so never written back.
    const month_line fields = read_month_line(line);
    if (!fields.in_range || !store_month_line(fields, m))
      console_error("%s %s:%d\n", msg_history_bad_line, HistoryName, line_number);
  }
}

void history_write() {
  atomic_file file;
  if (!atomic_open(file, HistoryName)) {
    output_failed(msg_history_write_error, HistoryName, file.error);
    return;
  }
  console_info("%s\n", msg_saving_history);

  bool ok = true;
  for (int i = 0; i < history_slots && ok; ++i) {
    if (history_month[i] == 0 || history_hits[i] == 0) continue;
    ok = std::fprintf(file.stream, "%d %d %llu %llu %llu %.0f %d %d\n", history_month[i],
                      history_year[i], ull(history_hits[i]), ull(history_files[i]),
                      ull(history_sites[i]), history_kbytes[i], history_first_day[i],
                      history_last_day[i]) >= 0;
  }
  if (!atomic_commit(file, ok)) output_failed(msg_history_write_error, HistoryName, file.error);
}
