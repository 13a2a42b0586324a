// The format reader: owns the compiled format of the run (active_format), the
// compiler of format strings and presets, and the line reader that walks a compiled
// format over one line. The compiler runs once at start-up; the reader runs once per
// log line (on the read-ahead workers too): it only reads the compiled format, keeps
// every read inside the line up to its end, writes only into the record's fields
// within their sizes, and allocates nothing.
#include "intake/log_format.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "base/nlist.h"
#include "base/settings.h"
#include "lang/catalogue.h"

bool log_format_active = false;
log_format active_format;

namespace {

struct preset {
  const char* name;
  const char* format;
};

constexpr preset presets[] = {
    {"common", "%h %l %u %t \"%r\" %>s %b"},
    {"combined", "%h %l %u %t \"%r\" %>s %b \"%{Referer}i\" \"%{User-Agent}i\""},
    {"vhost_combined", "%v:%p %h %l %u %t \"%r\" %>s %O \"%{Referer}i\" \"%{User-Agent}i\""},
    {"vhost_common", "%v %h %l %u %t \"%r\" %>s %b"},
};

// The bracketed default time, as a strftime format of %{...}t.
constexpr char default_time[] = "%d/%b/%Y:%H:%M:%S %z";

// The directive letters Apache's log modules define (mod_log_config, mod_logio,
// mod_ssl's %{...}c and %{...}x).
constexpr bool defined_letter(char c) {
  for (const char* p = "aAbBcCDefhHiIklLmnoOpPqrRsStTuUvVXx"; *p != '\0'; ++p)
    if (*p == c) return true;
  return false;
}

constexpr char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

bool same_name(const char* a, int a_length, const char* b) {
  const int b_length = static_cast<int>(std::strlen(b));
  if (a_length != b_length) return false;
  for (int i = 0; i < a_length; ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The steps as they are built, with where each field's directive stands in the
// string for the messages.
struct builder {
  log_format& f;
  format_error& error;
  int text_used = 0;
  const char* source = nullptr;
  int directive_at[format_max_steps] = {};
  int directive_length[format_max_steps] = {};

  bool fail(format_problem problem, int at, int length) {
    error.problem = problem;
    if (length < 0) length = 0;
    if (length > static_cast<int>(sizeof error.directive) - 1)
      length = static_cast<int>(sizeof error.directive) - 1;
    if (source != nullptr && length > 0) std::memcpy(error.directive, source + at, static_cast<size_t>(length));
    error.directive[length] = '\0';
    return false;
  }

  bool add_char(char c) {
    if (text_used >= format_text_size) return fail(format_problem::too_long, 0, 0);
    const bool extend = f.count > 0 && f.steps[f.count - 1].literal;
    if (!extend) {
      if (f.count == format_max_steps) return fail(format_problem::too_long, 0, 0);
      format_step& s = f.steps[f.count++];
      s = format_step{};
      s.literal = true;
      s.text_at = static_cast<short>(text_used);
    }
    f.text[text_used++] = c;
    ++f.steps[f.count - 1].text_length;
    return true;
  }

  format_step* add_field(int at, int length) {
    if (f.count == format_max_steps) {
      fail(format_problem::too_long, 0, 0);
      return nullptr;
    }
    directive_at[f.count] = at;
    directive_length[f.count] = length;
    format_step& s = f.steps[f.count++];
    s = format_step{};
    return &s;
  }
};

// The slot a directive fills, or slot_none; sets the step's time form. false on a
// time format that is not the default.
bool slot_of(char letter, const char* arg, int arg_length, format_step& s) {
  switch (letter) {
    case 'h':
    case 'a':
      s.slot = slot_address;
      return true;
    case 't': {
      s.slot = slot_time;
      if (arg == nullptr) {
        s.end = end_bracket;
        return true;
      }
      for (const char* prefix : {"begin:", "end:"}) {
        const int n = static_cast<int>(std::strlen(prefix));
        if (arg_length >= n && std::memcmp(arg, prefix, static_cast<size_t>(n)) == 0) {
          arg += n;
          arg_length -= n;
          break;
        }
      }
      s.time_plain = true;
      return arg_length == static_cast<int>(sizeof default_time - 1) &&
             std::memcmp(arg, default_time, sizeof default_time - 1) == 0;
    }
    case 'r':
      s.slot = slot_request;
      return true;
    case 'm':
      s.slot = slot_method;
      return true;
    case 'U':
      s.slot = slot_path;
      return true;
    case 'q':
      s.slot = slot_query;
      s.optional_query = true;
      return true;
    case 'H':
      s.slot = slot_protocol;
      return true;
    case 'b':
    case 'B':
    case 'O':
      s.slot = slot_bytes;
      return true;
    case 'v':
    case 'V':
      s.slot = slot_vhost;
      return true;
    case 'i':
      if (arg != nullptr && same_name(arg, arg_length, "Referer"))
        s.slot = slot_referrer;
      else if (arg != nullptr && same_name(arg, arg_length, "User-Agent"))
        s.slot = slot_agent;
      else if (arg != nullptr && same_name(arg, arg_length, "X-Forwarded-For"))
        s.slot = slot_forwarded;
      return true;
    default:
      return true;  // read and ignored (%s is placed once the whole string is read)
  }
}

// Apache's escapes in literal text: \n, \t, and a backslash before any other
// character stands for that character.
int literal_char(const char* text, int i, char& c) {
  if (text[i] != '\\' || text[i + 1] == '\0') {
    c = text[i];
    return 1;
  }
  const char next = text[i + 1];
  c = next == 'n' ? '\n' : next == 't' ? '\t' : next;
  return 2;
}

bool compile_string(const char* text, int length, log_format& f, format_error& error) {
  builder b{f, error};
  b.source = text;
  int final_status = -1;     // the first %>s
  int original_status = -1;  // the first %s or %<s

  int i = 0;
  while (i < length) {
    if (text[i] != '%') {
      char c;
      const int used = literal_char(text, i, c);
      if (!b.add_char(c)) return false;
      i += used;
      continue;
    }
    const int at = i++;
    if (i < length && text[i] == '%') {
      if (!b.add_char('%')) return false;
      ++i;
      continue;
    }
    // Conditions (!, status lists), < and > and one {argument}, in any order.
    bool final = false;
    const char* arg = nullptr;
    int arg_length = 0;
    for (; i < length; ++i) {
      const char c = text[i];
      if (c == '!' || c == ',' || is_digit(c)) continue;
      if (c == '<' || c == '>') {
        final = c == '>';
        continue;
      }
      if (c != '{') break;
      const void* close = std::memchr(text + i + 1, '}', static_cast<size_t>(length - i - 1));
      if (close == nullptr) return b.fail(format_problem::unfinished, at, length - at);
      arg = text + i + 1;
      arg_length = static_cast<int>(static_cast<const char*>(close) - arg);
      i += arg_length + 1;
    }
    if (i >= length) return b.fail(format_problem::unfinished, at, length - at);
    const char letter = text[i];
    if (letter == '^') {
      // %{name}^ti and %{name}^to: trailer fields, read and ignored.
      if (i + 2 >= length || text[i + 1] != 't' || (text[i + 2] != 'i' && text[i + 2] != 'o'))
        return b.fail(format_problem::unknown_directive, at, (i + 2 < length ? i + 3 : length) - at);
      i += 3;
      if (b.add_field(at, i - at) == nullptr) return false;
      continue;
    }
    ++i;
    if (!defined_letter(letter)) return b.fail(format_problem::unknown_directive, at, i - at);
    format_step* s = b.add_field(at, i - at);
    if (s == nullptr) return false;
    if (!slot_of(letter, arg, arg_length, *s)) return b.fail(format_problem::time_format, at, i - at);
    if (letter == 's') {
      int& first = final ? final_status : original_status;
      if (first < 0) first = f.count - 1;
    }
    // The first field of each kind is the one that is read.
    if (s->slot != slot_none) {
      if (f.slot_used[s->slot]) {
        s->slot = slot_none;
      } else {
        f.slot_used[s->slot] = true;
        if (s->slot == slot_time) f.time_plain = s->time_plain;
      }
    }
  }

  const int status_step = final_status >= 0 ? final_status : original_status;
  if (status_step >= 0) {
    f.steps[status_step].slot = slot_status;
    f.slot_used[slot_status] = true;
  }
  if (!f.slot_used[slot_time]) return b.fail(format_problem::no_time, 0, 0);
  if (!f.slot_used[slot_request] && !f.slot_used[slot_path])
    return b.fail(format_problem::no_request, 0, 0);

  // How each field ends: at its bracket, at the line end, at its closing quote when
  // quotes stand on both sides, else at the next literal character. Two fields in a
  // row can be told apart only when the first is a bracketed time or the second a
  // query (which begins with '?').
  for (int k = 0; k < f.count; ++k) {
    format_step& s = f.steps[k];
    if (s.literal || s.end == end_bracket) continue;
    if (k + 1 == f.count) {
      s.end = end_line;
      continue;
    }
    const format_step& next = f.steps[k + 1];
    if (next.literal) {
      const bool quote_before = k > 0 && f.steps[k - 1].literal &&
                                f.text[f.steps[k - 1].text_at + f.steps[k - 1].text_length - 1] == '"';
      const char first = f.text[next.text_at];
      s.end = quote_before && first == '"' ? end_quoted : end_at_char;
      s.stop = first;
      if (s.slot != slot_none) f.quoted[s.slot] = s.end == end_quoted;
      continue;
    }
    if (!next.optional_query || (k + 2 < f.count && !f.steps[k + 2].literal))
      return b.fail(format_problem::adjacent_fields, b.directive_at[k + 1], b.directive_length[k + 1]);
    s.end = end_before_query;
    if (k + 2 == f.count)
      s.stop_at_line_end = true;
    else
      s.stop = f.text[f.steps[k + 2].text_at];
  }
  return true;
}

// Copies length characters of src into dst (room for n and the terminator). true
// when they did not fit.
bool copy_cut(char* dst, int n, const char* src, int length) {
  const int take = length < n ? length : n;
  std::memcpy(dst, src, static_cast<size_t>(take));
  dst[take] = '\0';
  return length > n;
}

// A text assembled from pieces, cut at n characters.
struct field_writer {
  char* dst;
  int n;
  int length = 0;
  bool cut = false;

  void put(const char* src, int count) {
    const int room = n - length;
    const int take = count < room ? count : room;
    if (take > 0) {
      std::memcpy(dst + length, src, static_cast<size_t>(take));
      length += take;
    }
    if (count > take) cut = true;
  }
  void put(char c) {
    if (length < n)
      dst[length++] = c;
    else
      cut = true;
  }
  void finish() { dst[length] = '\0'; }
};

// read_int over [p, end): white space, a sign, digits; clamped to the int range.
int span_int(const char* p, const char* end) {
  while (p < end && (*p == ' ' || (*p >= '\t' && *p <= '\r'))) ++p;
  bool negative = false;
  if (p < end && (*p == '+' || *p == '-')) {
    negative = *p == '-';
    ++p;
  }
  long long value = 0;
  constexpr long long cap = 2147483648LL;
  for (; p < end && is_digit(*p); ++p)
    if (value <= cap) value = value * 10 + (*p - '0');
  if (negative) value = -value;
  if (value > 2147483647LL) return 2147483647;
  if (value < -2147483647LL - 1) return -2147483647 - 1;
  return static_cast<int>(value);
}

// The digits at the start of [p, end); above 4294967295 gives 4294967295.
unsigned long span_bytes(const char* p, const char* end) {
  constexpr unsigned long long cap = 4294967295ULL;
  unsigned long long value = 0;
  for (; p < end && is_digit(*p); ++p)
    if (value <= cap) value = value * 10 + static_cast<unsigned>(*p - '0');
  return static_cast<unsigned long>(value > cap ? cap : value);
}

struct span {
  int start;
  int end;
};

// The first c in [from, end) as a position of line, or -1. Most fields are short
// ("-", a status, a byte count, an address), so the first 32 bytes are searched eight
// at a time here (never reading at or past end) and only a longer stretch goes to
// the library search.
inline int find_char(const char* line, int from, int end, char c) {
  constexpr uint64_t ones = 0x0101010101010101ULL;
  constexpr uint64_t highs = 0x8080808080808080ULL;
  const uint64_t pattern = ones * static_cast<unsigned char>(c);
  const int near = from + 32 < end ? from + 32 : end;
  int i = from;
  for (; i + 8 <= near; i += 8) {
    uint64_t word;
    std::memcpy(&word, line + i, sizeof word);
    word ^= pattern;
    const uint64_t hit = (word - ones) & ~word & highs;
    if (hit != 0) return i + __builtin_ctzll(hit) / 8;
  }
  if (near == end) {
    for (; i < end; ++i)
      if (line[i] == c) return i;
    return -1;
  }
  const void* p = std::memchr(line + i, c, static_cast<size_t>(end - i));
  return p != nullptr ? static_cast<int>(static_cast<const char*>(p) - line) : -1;
}

// true when the n characters of text stand at line + at (which has room for them).
inline bool same_text(const char* line, int at, const char* text, int n) {
  if (line[at] != text[0]) return false;
  for (int i = 1; i < n; ++i)
    if (line[at + i] != text[i]) return false;
  return true;
}

}  // namespace

bool log_format_compile(const char* text, log_format& format, format_error& error) {
  format = log_format{};
  error = format_error{};
  for (const preset& p : presets) {
    if (std::strcmp(text, p.name) == 0)
      return compile_string(p.format, static_cast<int>(std::strlen(p.format)), format, error);
  }
  int length = static_cast<int>(std::strlen(text));
  if (text[0] == '"') {
    // As Apache's configuration holds it: in quotes, at most a nickname after them.
    // Otherwise the quote is the format's own, before its first field.
    int i = 1;
    while (i < length && text[i] != '"') i += (text[i] == '\\' && i + 1 < length) ? 2 : 1;
    int rest = i + 1;
    while (rest < length && (text[rest] == ' ' || text[rest] == '\t')) ++rest;
    bool nickname_only = i < length;
    for (int k = rest; k < length && nickname_only; ++k)
      nickname_only = text[k] != ' ' && text[k] != '\t' && text[k] != '%' && text[k] != '"';
    if (nickname_only) {
      ++text;
      length = i - 1;
    }
  }
  return compile_string(text, length, format, error);
}

bool forwarded_address(const char* list, const char* list_end, const char*& begin,
                       const char*& end) {
  const void* comma = std::memchr(list, ',', static_cast<size_t>(list_end - list));
  const char* b = list;
  const char* e = comma != nullptr ? static_cast<const char*>(comma) : list_end;
  while (b < e && (*b == ' ' || *b == '\t')) ++b;
  while (e > b && (e[-1] == ' ' || e[-1] == '\t')) --e;
  if (b < e && *b == '[') {
    // [address] or [address]:port
    const void* close = std::memchr(b, ']', static_cast<size_t>(e - b));
    if (close != nullptr) {
      ++b;
      e = static_cast<const char*>(close);
    }
  } else {
    // One colon: a port behind a name or an IPv4 address; more: a bare IPv6 address.
    const void* colon = std::memchr(b, ':', static_cast<size_t>(e - b));
    if (colon != nullptr) {
      const char* c = static_cast<const char*>(colon);
      if (std::memchr(c + 1, ':', static_cast<size_t>(e - c - 1)) == nullptr) e = c;
    }
  }
  if (e == b || (e - b == 1 && *b == '-')) return false;
  begin = b;
  end = e;
  return true;
}

int log_format_read(const log_format& f, char* line, LogRecord& rec, parse_notes& notes) {
  clear_record(rec, notes);

  int e = static_cast<int>(std::strlen(line));
  if (e > 0 && line[e - 1] == '\n') --e;
  if (e > 0 && line[e - 1] == '\r') --e;

  span spans[slot_count];
  int pos = 0;
  for (int k = 0; k < f.count; ++k) {
    const format_step& s = f.steps[k];
    if (s.literal) {
      const int n = s.text_length;
      if (e - pos < n || !same_text(line, pos, f.text + s.text_at, n)) return 0;
      pos += n;
      continue;
    }
    const int start = pos;
    int end = pos;
    if (s.optional_query && (pos >= e || line[pos] != '?')) {
      // no query: an empty field
    } else if (s.end == end_at_char) {
      end = find_char(line, pos, e, s.stop);
      if (end < 0) return 0;
    } else if (s.end == end_line) {
      end = e;
    } else if (s.end == end_bracket) {
      if (pos >= e || line[pos] != '[') return 0;
      end = find_char(line, pos, e, ']');
      if (end < 0) return 0;
      ++end;
    } else if (s.end == end_quoted) {
      // The closing quote: not escaped by an odd run of backslashes, and followed by
      // the next literal (which begins with it), at the line end when that is last.
      const format_step& next = f.steps[k + 1];
      const char* text = f.text + next.text_at;
      const int n = next.text_length;
      const bool last = k + 2 == f.count;
      int from = pos;
      for (;;) {
        // Quoted fields (request, referrer, agent) are long: the library search.
        const void* quote = std::memchr(line + from, '"', static_cast<size_t>(e - from));
        if (quote == nullptr) return 0;
        const int at = static_cast<int>(static_cast<const char*>(quote) - line);
        int backslashes = 0;
        while (at - backslashes > pos && line[at - backslashes - 1] == '\\') ++backslashes;
        if ((backslashes & 1) == 0 && e - at >= n && same_text(line, at, text, n) &&
            (!last || at + n == e)) {
          end = at;
          break;
        }
        from = at + 1;
      }
    } else {  // end_before_query
      int limit = e;
      if (!s.stop_at_line_end) {
        limit = find_char(line, pos, e, s.stop);
        if (limit < 0) return 0;
      }
      const int q = find_char(line, pos, limit, '?');
      end = q >= 0 ? q : limit;
    }
    if (s.slot != slot_none) spans[s.slot] = span{start, end};
    pos = end;
  }
  if (pos != e) return 0;

  // The date first: a line whose date has not the bracketed shape is refused before
  // anything is noted.
  const bool* used = f.slot_used;
  int ends[4] = {};
  const span time = spans[slot_time];
  bool date_cut;
  {
    // %t keeps its brackets; %{...}t in the default format gets them.
    field_writer w{rec.date_text, date_size - 1};
    if (f.time_plain) w.put('[');
    w.put(line + time.start, time.end - time.start);
    if (f.time_plain) w.put(']');
    w.finish();
    date_cut = w.cut;
  }
  if (rec.date_text[0] != '[' || rec.date_text[1] == '\0' || rec.date_text[2] == '\0' ||
      rec.date_text[3] != '/')
    return 0;

  // A cut field is shown as the built-in reader shows it: with its quotes.
  auto cut = [&notes, &ends](unsigned field, int start, int end, bool quoted) {
    notes.truncated = static_cast<unsigned char>(notes.truncated | (1u << field));
    notes.start[field] = quoted ? start - 1 : start;
    ends[field] = quoted ? end + 1 : end;
  };

  const char* host = nullptr;
  const char* host_end = nullptr;
  if (used[slot_forwarded]) {
    const span s = spans[slot_forwarded];
    forwarded_address(line + s.start, line + s.end, host, host_end);
  }
  if (host == nullptr && used[slot_address]) {
    const span s = spans[slot_address];
    host = line + s.start;
    host_end = line + s.end;
  }
  if (host != nullptr && copy_cut(rec.host, host_size - 1, host, static_cast<int>(host_end - host)))
    cut(0, static_cast<int>(host - line), static_cast<int>(host_end - line), false);
  if (date_cut) cut(1, time.start, time.end, false);

  {
    field_writer w{rec.url, url_size - 1};
    w.put('"');
    int start;
    int end;
    bool quoted = false;
    if (used[slot_request]) {
      quoted = f.quoted[slot_request];
      const span r = spans[slot_request];
      w.put(line + r.start, r.end - r.start);
      start = r.start;
      end = r.end;
    } else {
      const span p = spans[slot_path];
      start = p.start;
      end = p.end;
      if (used[slot_method]) {
        const span m = spans[slot_method];
        w.put(line + m.start, m.end - m.start);
        if (m.start < start) start = m.start;
      }
      w.put(' ');
      w.put(line + p.start, p.end - p.start);
      if (used[slot_query]) {
        const span q = spans[slot_query];
        w.put(line + q.start, q.end - q.start);
        if (q.end > end) end = q.end;
      }
      if (used[slot_protocol]) {
        const span h = spans[slot_protocol];
        w.put(' ');
        w.put(line + h.start, h.end - h.start);
        if (h.end > end) end = h.end;
      }
    }
    w.put('"');
    w.finish();
    if (w.cut) cut(2, start, end, quoted);
  }

  if (used[slot_status]) {
    const span s = spans[slot_status];
    rec.status = span_int(line + s.start, line + s.end);
  }
  if (used[slot_bytes]) {
    const span s = spans[slot_bytes];
    if (s.end > s.start && is_digit(line[s.start])) rec.bytes = span_bytes(line + s.start, line + s.end);
  }
  if (used[slot_referrer]) {
    const span s = spans[slot_referrer];
    field_writer w{rec.referrer, referrer_size - 1};
    w.put('"');
    w.put(line + s.start, s.end - s.start);
    w.put('"');
    w.finish();
    if (w.cut) cut(3, s.start, s.end, f.quoted[slot_referrer]);
  }
  if (used[slot_agent]) {
    const span s = spans[slot_agent];
    field_writer w{rec.agent, agent_size - 1};  // a longer agent is cut silently
    w.put('"');
    w.put(line + s.start, s.end - s.start);
    w.put('"');
    w.finish();
    if (whole_agent.wanted)
      copy_whole_agent(line + s.start, static_cast<size_t>(s.end - s.start), rec.agent_whole);
  }
  if (used[slot_vhost]) {
    const span s = spans[slot_vhost];
    const int n = s.end - s.start < vhost_size - 1 ? s.end - s.start : vhost_size - 1;
    for (int i = 0; i < n; ++i) rec.vhost[i] = lower(line[s.start + i]);
    rec.vhost[n] = '\0';
  }

  // The Debug form of a cut field reads it from the line up to a NUL.
  if (notes.truncated != 0)
    for (int field = 0; field < 4; ++field)
      if (notes.truncated & (1u << field)) line[ends[field]] = '\0';
  return 1;
}

void log_format_message(const format_error& error, char* out, int size) {
  const char* problem = "";
  switch (error.problem) {
    case format_problem::none:
      break;
    case format_problem::unknown_directive:
      problem = msg_format_unknown;
      break;
    case format_problem::time_format:
      problem = msg_format_time;
      break;
    case format_problem::no_time:
      problem = msg_format_no_time;
      break;
    case format_problem::no_request:
      problem = msg_format_no_request;
      break;
    case format_problem::adjacent_fields:
      problem = msg_format_adjacent;
      break;
    case format_problem::unfinished:
      problem = msg_format_unfinished;
      break;
    case format_problem::too_long:
      problem = msg_format_too_long;
      break;
    case format_problem::no_virtual_host:
      std::snprintf(out, static_cast<size_t>(size), "%s", msg_virtual_host_format);
      return;
  }
  if (error.directive[0] != '\0')
    std::snprintf(out, static_cast<size_t>(size), "%s %s %s", msg_format_error, problem, error.directive);
  else
    std::snprintf(out, static_cast<size_t>(size), "%s %s", msg_format_error, problem);
}

bool log_format_setup() {
  log_format_active = false;
  format_error error;
  bool has_vhost = false;
  if (LogFormat != nullptr) {
    if (!log_format_compile(LogFormat, active_format, error)) {
      char message[256];
      log_format_message(error, message, sizeof message);
      std::fprintf(stderr, "%s\n", message);
      return false;
    }
    log_format_active = true;
    has_vhost = active_format.slot_used[slot_vhost];
  }
  if (virtual_host_list != nullptr && !has_vhost) {
    error.problem = format_problem::no_virtual_host;
    char message[256];
    log_format_message(error, message, sizeof message);
    std::fprintf(stderr, "%s\n", message);
    return false;
  }
  return true;
}
