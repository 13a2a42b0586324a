// The merge of several logs. Each log's next line waits in a head of its own with its
// time key, found by the parser and the date reading the accounting itself uses, so the
// merge order is the accounting's view of the lines. The heads of timed lines sit in a
// binary heap ordered by (key, log index); a log's next line is read only when its last
// one has been handed out (the caller may still drop the rest of an over-long line from
// that log), and a line without a valid time then goes out at once. All memory is taken
// at the start; nothing is allocated per line.
#include "intake/log_merge.h"

#include <cstring>
#include <new>
#include <vector>

#include "intake/log_input.h"
#include "intake/parser.h"
#include "intake/record.h"

namespace {

struct log_head {
  log_stream* stream = nullptr;
  const char* name = nullptr;
  unsigned long line_no = 0;
  int length = 0;            // of the line waiting in text; 0 once the log has ended
  bool timed = false;        // the line has a valid time, in key
  bool rest_pending = false; // an over-long line whose rest is still in the stream
  char key[14] = {};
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

// The time key of a line: the stamp of its date when the parser finds the shape of a
// log line and the date is good, as the read loop would.
bool line_key(merge_state& m, const char* text, char (&key)[14]) {
  std::memcpy(m.scratch, text, std::strlen(text) + 1);
  parse_notes notes;
  if (parse_fields(m.scratch, m.record, notes) == 0) return false;
  char stamp[15];
  if (!record_time_stamp(m.record.date_text, stamp)) return false;
  std::memcpy(key, stamp, sizeof key);
  return true;
}

void read_head(merge_state& m, int log, int max) {
  log_head& h = m.heads[static_cast<size_t>(log)];
  if (h.rest_pending) log_stream_drop_rest(*h.stream, h.text, max);
  h.rest_pending = false;
  h.timed = false;
  h.length = log_stream_read_line(*h.stream, h.text, max);
  if (h.length == 0) return;
  ++h.line_no;
  if (h.length == max - 1)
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
    const int order = std::memcmp(x.key, y.key, sizeof x.key);
    if (order != 0) return order < 0;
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
    for (int i = 0; i < static_cast<int>(m.heads.size()); ++i) {
      read_head(m, i, max);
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

bool merge_log_failed(int log) {
  if (active == nullptr || log < 0 || log >= merge_log_count()) return false;
  return log_stream_failed(*active->heads[static_cast<size_t>(log)].stream);
}

void merge_stop() {
  if (active == nullptr) return;
  for (log_head& h : active->heads) log_stream_close(h.stream);
  delete active;
  active = nullptr;
}
