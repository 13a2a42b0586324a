// The log line parser: owns line_buffer, line_copy and log_record, splits a line in
// place and copies its fields into the record with their fixed limits.
// Runs once per log line: no allocation, one pass over the line for the split, and
// the fields are only ever cleared by their first byte. Every read and write stays
// inside line_buffer up to its terminating NUL and inside the record's fields,
// whatever bytes the line holds.
#include "intake/parser.h"

#include <cstring>

#include "base/console.h"
#include "base/settings.h"
#include "intake/log_format.h"
#include "lang/catalogue.h"

char line_buffer[line_size];
char line_copy[line_size];
LogRecord log_record;

namespace {

// Characters split_fields has to look at; NUL ends the walk.
constexpr bool special_char(unsigned char c) {
  return c == '\0' || c == ' ' || c == '"' || c == '(' || c == ')' || c == '[' || c == ']';
}

struct char_class {
  bool special[256];
  constexpr char_class() : special() {
    for (int c = 0; c < 256; ++c) special[c] = special_char(static_cast<unsigned char>(c));
  }
};

constexpr char_class split_class;

// Prints a truncation warning; with Debug the whole field follows, taken from the
// split line (it ends at its NUL).
void truncation_warning(const char* message, const char* line, int field_start) {
  console_error("%s", message);
  if (Debug)
    console_error(": %s\n", line + field_start);
  else
    console_error("\n");
}

// Where the split put its NULs, in line order, so that the fields' ends are known
// without another search. A line with more cuts than fit keeps the first ones; past
// them the ends are searched for.
constexpr int max_cuts = 32;

struct split_line {
  char* line;
  int end = 0;         // the line's length: its first NUL before the split
  int cuts[max_cuts];  // positions of the NULs the split wrote
  int count = 0;
  bool overflow = false;  // more cuts than recorded
  int next = 0;           // the first recorded cut not yet passed
};

// The split of split_fields, noting its cuts and the line's end: one pass over the
// line, the quoted stretches by a library search.
void split_noting(split_line& s) {
  int parens = 0;
  int brackets = 0;
  char* const line = s.line;
  char* p = line;
  for (;;) {
    unsigned char c;
    while (!split_class.special[c = static_cast<unsigned char>(*p)]) ++p;
    switch (c) {
      case '\0':
        s.end = static_cast<int>(p - line);
        return;
      case '"': {
        char* close = strchrnul(p + 1, '"');
        if (*close == '\0') {  // the rest of the line is quoted
          s.end = static_cast<int>(close - line);
          return;
        }
        p = close + 1;
        continue;
      }
      case ' ':
        if (parens == 0 && brackets == 0) {
          *p = '\0';
          if (s.count < max_cuts)
            s.cuts[s.count++] = static_cast<int>(p - line);
          else
            s.overflow = true;
        }
        break;
      case '(':
        ++parens;
        break;
      case ')':
        if (parens > 0) --parens;
        break;
      case '[':
        ++brackets;
        break;
      case ']':
        if (brackets > 0) --brackets;
        break;
      default:
        break;
    }
    ++p;
  }
}

// The first NUL at or after pos: a cut, or the line's end.
int field_end(split_line& s, int pos) {
  while (s.next < s.count && s.cuts[s.next] < pos) ++s.next;
  if (s.next < s.count) return s.cuts[s.next];
  if (!s.overflow) return s.end;
  return pos + static_cast<int>(std::strlen(s.line + pos));
}

// Copies the field at pos into dst (room for n characters plus the terminator).
// The copy stops at the field's end or at the limit: pos + n when that lies before
// the line end e, otherwise e - 1, so the last character of the line is never copied.
// Returns true when it stopped before the field's end (the field was too long). pos
// then moves to the field's end and over its NUL unless that is the line's end.
bool copy_field(split_line& s, char* dst, int n, int& pos) {
  const int e = s.end;
  const int limit = (pos + n < e) ? pos + n : e - 1;
  const int room = limit > pos ? limit - pos : 0;
  const int end = field_end(s, pos);
  const int len = end - pos < room ? end - pos : room;
  std::memcpy(dst, s.line + pos, static_cast<size_t>(len));
  dst[len] = '\0';
  const bool too_long = pos + len < end;
  pos = end;
  if (pos != e) ++pos;
  return too_long;
}

// Moves pos to the next NUL (at e at the latest) and over it unless it is at e.
void skip_field(split_line& s, int& pos) {
  pos = field_end(s, pos);
  if (pos != s.end) ++pos;
}

// The status as read_int reads it; the usual run of a few digits without the call.
int read_status(const char* text) {
  int value = 0;
  int i = 0;
  for (; i < 9 && text[i] >= '0' && text[i] <= '9'; ++i) value = value * 10 + (text[i] - '0');
  if (i == 0 || i == 9) return read_int(text);  // blanks, a sign, or a long run
  return value;
}

// Unsigned decimal digits at text; values above 4294967295 give 4294967295.
unsigned long read_bytes(const char* text) {
  constexpr unsigned long long cap = 4294967295ULL;
  unsigned long long value = 0;
  for (const char* p = text; *p >= '0' && *p <= '9'; ++p) {
    if (value <= cap) value = value * 10 + static_cast<unsigned>(*p - '0');
  }
  return static_cast<unsigned long>(value > cap ? cap : value);
}

}  // namespace

void split_fields() { split_fields(line_buffer); }

void split_fields(char* line) {
  // Inside quotes only the closing quote matters (blanks stay, parentheses and
  // brackets are not counted), so a quoted stretch is skipped in one search.
  // parse_fields splits with split_noting, which cuts the same way.
  int parens = 0;
  int brackets = 0;
  char* p = line;
  for (;;) {
    unsigned char c;
    while (!split_class.special[c = static_cast<unsigned char>(*p)]) ++p;
    switch (c) {
      case '\0':
        return;
      case '"': {
        char* close = std::strchr(p + 1, '"');
        if (close == nullptr) return;  // the rest of the line is quoted
        p = close + 1;
        continue;
      }
      case ' ':
        if (parens == 0 && brackets == 0) *p = '\0';
        break;
      case '(':
        ++parens;
        break;
      case ')':
        if (parens > 0) --parens;
        break;
      case '[':
        ++brackets;
        break;
      case ']':
        if (brackets > 0) --brackets;
        break;
      default:
        break;
    }
    ++p;
  }
}

int parse_line() {
  parse_notes notes;
  const int shaped = parse_fields(line_buffer, log_record, notes);
  if (notes.truncated != 0) print_parse_notes(notes, line_buffer);
  return shaped;
}

void print_parse_notes(const parse_notes& notes, const char* line) {
  const char* const messages[4] = {msg_trunc_host, msg_trunc_date, msg_trunc_request,
                                   msg_trunc_referrer};
  for (int f = 0; f < 4; ++f) {
    if (notes.truncated & (1u << f)) truncation_warning(messages[f], line, notes.start[f]);
  }
}

int parse_fields(char* line, LogRecord& rec, parse_notes& notes) {
  if (log_format_active) return log_format_read(active_format, line, rec, notes);
  notes.truncated = 0;
  rec.host[0] = '\0';
  rec.date_text[0] = '\0';
  rec.url[0] = '\0';
  rec.referrer[0] = '\0';
  rec.agent[0] = '\0';
  rec.status = 0;
  rec.bytes = 0;
  split_line s;
  s.line = line;
  split_noting(s);
  const int e = s.end;

  // Notes a field that was cut, with where it starts for the Debug form.
  auto cut = [&notes](unsigned field, int start) {
    notes.truncated = static_cast<unsigned char>(notes.truncated | (1u << field));
    notes.start[field] = start;
  };

  int pos = 0;
  int start = pos;
  if (copy_field(s, rec.host, host_size - 1, pos)) cut(0, start);

  skip_field(s, pos);  // identity
  skip_field(s, pos);  // user

  const void* bracket = std::memchr(line + pos, '[', static_cast<size_t>(e - pos));
  if (!bracket) return 0;
  pos = static_cast<int>(static_cast<const char*>(bracket) - line);

  start = pos;
  if (copy_field(s, rec.date_text, date_size - 1, pos)) cut(1, start);
  if (rec.date_text[0] != '[' || rec.date_text[1] == '\0' || rec.date_text[2] == '\0' ||
      rec.date_text[3] != '/')
    return 0;
  if (pos >= e) return 0;

  start = pos;
  if (copy_field(s, rec.url, url_size - 1, pos)) cut(2, start);
  if (rec.url[0] != '"') return 0;
  if (pos >= e) return 0;

  rec.status = read_status(line + pos);
  skip_field(s, pos);

  const char first = line[pos];
  rec.bytes = (first >= '0' && first <= '9') ? read_bytes(line + pos) : 0;
  skip_field(s, pos);

  start = pos;
  if (copy_field(s, rec.referrer, referrer_size - 1, pos)) cut(3, start);

  copy_field(s, rec.agent, agent_size - 1, pos);  // a longer agent is cut silently
  return 1;
}
