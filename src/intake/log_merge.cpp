// The merge of several logs. Each log's next line waits in a head of its own with its
// time key, found by the parser and the date reading the accounting itself uses, so the
// merge order is the accounting's view of the lines. The heads of timed lines sit in a
// binary heap ordered by (key, log index); a log's next line is read only when its last
// one has been handed out (the caller may still drop the rest of an over-long line from
// that log), and a line without a valid time then goes out at once. Each log is parked
// after its first line (log_stream_park) and opened again by the read that needs its
// next one. All the merge's own memory is taken at the start; nothing is allocated per
// line.
#include "intake/log_merge.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "intake/log_format.h"
#include "intake/log_input.h"
#include "intake/log_positions.h"
#include "intake/parser.h"
#include "intake/record.h"

namespace {

struct time_key {
  uint64_t high, low;  // the stamp's characters 0 to 7 and 8 to 13, first one highest
};

struct log_head {
  log_stream* stream = nullptr;
  const char* name = nullptr;
  unsigned long line_no = 0;
  int length = 0;            // of the line waiting in text; 0 once the log has ended
  bool timed = false;        // the line has a valid time, in key
  bool rest_pending = false; // an over-long line whose rest is still in the stream
  time_key key = {};
  char text[line_size];
};

struct merge_state {
  std::vector<log_head> heads;
  std::vector<int> heap;  // logs whose waiting line is timed or at the head of its log
  bool started = false;
  int last = -1;  // the log of the line handed out last, whose next line is not read yet
  char scratch[line_size];
  LogRecord record;
};

merge_state* active = nullptr;

// A stamp as two numbers that compare as its characters do.
time_key key_of(const char (&stamp)[15]) {
  uint64_t high = 0;
  uint64_t low = 0;
  for (int i = 0; i < 8; ++i) high = high << 8 | static_cast<unsigned char>(stamp[i]);
  for (int i = 8; i < 14; ++i) low = low << 8 | static_cast<unsigned char>(stamp[i]);
  return {high, low};
}

constexpr bool plain_char(unsigned char c) {
  return c != '\0' && c != ' ' && c != '"' && c != '(' && c != ')' && c != '[' && c != ']';
}

struct plain_chars {
  bool plain[256];
  constexpr plain_chars() : plain() {
    for (int c = 0; c < 256; ++c) plain[c] = plain_char(static_cast<unsigned char>(c));
  }
};

constexpr plain_chars plain_class;

// The date field of a line of the usual shape, found without splitting it: three fields
// of plain characters each ended by one blank, a bracketed date without quotes,
// parentheses or brackets inside, a blank, and a quoted request followed by a blank and
// more. For such a line the parser's split and field walk find exactly this date field
// and the shape of a log line; every other line goes through the parser itself.
// Returns the length of the date field (its first 28 characters are the parser's
// date_text) and where it starts, or 0 when the line is not of the usual shape.
size_t usual_date(const char* text, const char*& date) {
  const char* p = text;
  for (int field = 0; field < 3; ++field) {
    while (plain_class.plain[static_cast<unsigned char>(*p)]) ++p;
    if (*p != ' ') return 0;
    ++p;
  }
  if (*p != '[') return 0;
  date = p;
  for (++p; *p != ']'; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c != ' ' && !plain_class.plain[c]) return 0;
  }
  ++p;
  if (p[0] != ' ' || p[1] != '"') return 0;
  const char* close = std::strchr(p + 2, '"');
  if (close == nullptr || close[1] != ' ' || close[2] == '\0') return 0;
  return static_cast<size_t>(p - date);
}

// The stamp of a line's date when the parser finds the shape of a log line and the
// date is good, as the read loop would; scratch and record take the parser's work
// for a line of another shape, and for every line read by a LogFormat (whose time
// need not be the usual shape's fourth field).
bool line_stamp(const char* text, char* scratch, LogRecord& record, char (&stamp)[15]) {
  char date_text[date_size];
  const char* field = nullptr;
  size_t length = log_format_active ? 0 : usual_date(text, field);
  if (length != 0) {
    if (length > date_size - 1) length = date_size - 1;
    std::memcpy(date_text, field, length);
    date_text[length] = '\0';
    // The parser's own check of the date field's start.
    if (date_text[1] == '\0' || date_text[2] == '\0' || date_text[3] != '/') return false;
  } else {
    std::memcpy(scratch, text, std::strlen(text) + 1);
    parse_notes notes;
    if (parse_fields(scratch, record, notes) == 0) return false;
    std::memcpy(date_text, record.date_text, sizeof date_text);
  }
  return record_time_stamp(date_text, stamp);
}

bool line_key(merge_state& m, const char* text, time_key& key) {
  char stamp[15];
  if (!line_stamp(text, m.scratch, m.record, stamp)) return false;
  key = key_of(stamp);
  return true;
}

void read_head(merge_state& m, int log, int max) {
  log_head& h = m.heads[static_cast<size_t>(log)];
  if (h.rest_pending) log_stream_drop_rest(*h.stream, h.text, max);
  h.rest_pending = false;
  h.timed = false;
  h.length = log_stream_read_line(*h.stream, h.text, max);
  if (h.length == 0) {
    position_note_lines(h.stream, h.line_no);
    (void)log_stream_park(*h.stream);  // at its end: closed for good
    return;
  }
  ++h.line_no;
  if (log_read_full(h.text, h.length, max))
    h.rest_pending = true;
  else
    h.timed = line_key(m, h.text, h.key);
}

// a before b: an untimed line (only ever at the head of a log) before any timed one,
// then the earlier key, then the log named first.
bool before(const merge_state& m, int a, int b) {
  const log_head& x = m.heads[static_cast<size_t>(a)];
  const log_head& y = m.heads[static_cast<size_t>(b)];
  if (x.timed != y.timed) return !x.timed;
  if (x.timed) {
    if (x.key.high != y.key.high) return x.key.high < y.key.high;
    if (x.key.low != y.key.low) return x.key.low < y.key.low;
  }
  return a < b;
}

void heap_push(merge_state& m, int log) {
  std::vector<int>& h = m.heap;
  size_t at = h.size();
  h.push_back(log);
  while (at > 0) {
    const size_t parent = (at - 1) / 2;
    if (!before(m, h[at], h[parent])) break;
    std::swap(h[at], h[parent]);
    at = parent;
  }
}

int heap_pop(merge_state& m) {
  std::vector<int>& h = m.heap;
  const int top = h.front();
  h.front() = h.back();
  h.pop_back();
  size_t at = 0;
  for (;;) {
    const size_t left = 2 * at + 1;
    if (left >= h.size()) break;
    size_t first = left;
    if (left + 1 < h.size() && before(m, h[left + 1], h[left])) first = left + 1;
    if (!before(m, h[first], h[at])) break;
    std::swap(h[at], h[first]);
    at = first;
  }
  return top;
}

int hand_out(merge_state& m, int log, char* buf, line_origin& origin) {
  const log_head& h = m.heads[static_cast<size_t>(log)];
  std::memcpy(buf, h.text, static_cast<size_t>(h.length) + 1);
  origin.log = log;
  origin.line = h.line_no;
  m.last = log;
  return h.length;
}

}  // namespace

bool merge_start(log_stream* const* streams, const char* const* names, int count) {
  merge_stop();
  merge_state* m = new (std::nothrow) merge_state;
  bool ok = m != nullptr && count >= 1;
  if (ok) {
    try {
      m->heads.resize(static_cast<size_t>(count));
      m->heap.reserve(static_cast<size_t>(count));
    } catch (const std::bad_alloc&) {
      ok = false;
    }
  }
  if (!ok) {
    for (int i = 0; i < count; ++i) log_stream_close(streams[i]);
    delete m;
    return false;
  }
  for (int i = 0; i < count; ++i) {
    m->heads[static_cast<size_t>(i)].stream = streams[i];
    m->heads[static_cast<size_t>(i)].name = names[i];
  }
  active = m;
  return true;
}

bool merge_active() { return active != nullptr; }

int merge_read_line(char* buf, int max, line_origin& origin) {
  if (active == nullptr || max <= 0) return 0;
  merge_state& m = *active;
  if (max > line_size) max = line_size;
  if (!m.started) {
    m.started = true;
    // Each log's first line, the log parked after it until the merge reaches it, so
    // that a rotated set holds one or two logs open at a time.
    for (int i = 0; i < static_cast<int>(m.heads.size()); ++i) {
      // A log that continues at a place numbers its lines from there.
      m.heads[static_cast<size_t>(i)].line_no = position_line_base(m.heads[static_cast<size_t>(i)].stream);
      read_head(m, i, max);
      (void)log_stream_park(*m.heads[static_cast<size_t>(i)].stream);
      if (m.heads[static_cast<size_t>(i)].length != 0) heap_push(m, i);
    }
  } else if (m.last >= 0) {
    const int log = m.last;
    m.last = -1;
    read_head(m, log, max);
    const log_head& h = m.heads[static_cast<size_t>(log)];
    if (h.length != 0) {
      if (!h.timed) return hand_out(m, log, buf, origin);
      heap_push(m, log);
    }
  }
  if (m.heap.empty()) return 0;
  return hand_out(m, heap_pop(m), buf, origin);
}

void merge_drop_rest(char* buf, int max, void (*echo)(const char* text, bool last)) {
  if (active == nullptr || active->last < 0) return;
  log_head& h = active->heads[static_cast<size_t>(active->last)];
  if (!h.rest_pending) return;
  h.rest_pending = false;
  log_stream_drop_rest(*h.stream, buf, max, echo);
}

int merge_log_count() { return active != nullptr ? static_cast<int>(active->heads.size()) : 0; }

const char* merge_log_name(int log) {
  if (active == nullptr || log < 0 || log >= merge_log_count()) return "";
  return active->heads[static_cast<size_t>(log)].name;
}

bool merge_log_failed(int log) { return merge_log_failure(log).fault != log_fault::none; }

log_failure merge_log_failure(int log) {
  if (active == nullptr || log < 0 || log >= merge_log_count()) return {};
  return log_stream_failure(*active->heads[static_cast<size_t>(log)].stream);
}

bool merge_line_stamp(const char* line, char (&stamp)[15]) {
  static char scratch[line_size];
  static LogRecord record;
  return line_stamp(line, scratch, record, stamp);
}

void merge_stop() {
  if (active == nullptr) return;
  for (log_head& h : active->heads) log_stream_close(h.stream);
  delete active;
  active = nullptr;
}
