// Parsing ahead of the read loop. The log is cut into chunks of lines that travel
// through a fixed ring: a worker takes the input, fills the next free chunk with the
// log's text and finds its lines, hands the input on and parses the chunk; the main
// thread accounts for its lines and the site thread, behind it, makes their site adds;
// the last of the two hands it back. Chunks are consumed in the order they were filled,
// so the lines come out in log order whichever worker finishes first.
// All buffers are allocated once at the start; nothing is allocated per line.
#include "intake/read_ahead.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>
#include <type_traits>
#include <vector>

#include "base/nlist.h"
#include "base/pieces.h"
#include "base/settings.h"
#include "intake/log_input.h"
#include "intake/log_merge.h"
#include "intake/reorder.h"
#include "stats/model.h"
#include "stats/tables.h"
#include "stats/visits.h"

namespace {

constexpr int chunk_text = read_ahead_chunk_text;  // room for at least 64 lines of any length

enum chunk_state { chunk_free, chunk_filling, chunk_parsing, chunk_parsed, chunk_accounting };

// The record fields as a worker packs them, one after the other with their NULs, in
// this order; the worst case of a line is every field at its size.
constexpr int packed_fields = 7;  // host, date, request, referrer, agent, virtual host, whole agent
constexpr int packed_max = host_size + date_size + url_size + referrer_size + agent_size +
                           vhost_size + agent_whole_size;

// A chunk's room, sized for far more than the usual line needs: the ring lies on small
// pages, so only what is written takes memory. Lines shorter than 32 bytes on average,
// or packed fields of more than three times the text, leave the chunk's last lines to
// the main thread. Merged lines are limited by the packed fields' worst case.
constexpr int chunk_lines = chunk_text / 32;
constexpr int packed_slack = 16;  // the most the packing writes past a packed record
constexpr int packed_room = 3 * chunk_text;
constexpr int merged_lines = (packed_room - packed_slack) / packed_max;

// What the ring keeps of a line between the threads. The record travels packed: its
// fields take the bytes they hold, not their sizes, so the main thread and the site
// thread fetch a few cache lines a line that another processor wrote, not one or
// more for every field. What the site thread reads (the job and the host's key) and
// what the main thread writes (the job) come first.
struct ring_line {
  site_job job;  // the site adds handed to the site thread
  record_prep prep;
  int text_at = 0;  // merged lines: where the line lies in the chunk's text
  bool overlong = false;
  bool shaped = false;
  bool header = false;
  bool in_order = false;  // with a window: the line may go on at once (mark_in_order)
  int64_t seconds = 0;    // with a window, when shaped with a usable date: reorder_time
  parse_notes notes;
  int status = 0;
  unsigned long bytes = 0;
  int packed_at = 0;  // the packed fields' start in the chunk's packed text
  uint16_t length[packed_fields] = {};
  int log = 0;
  unsigned long log_line = 0;
};

// A chunk belongs to one stage at a time, as its state says: the worker whose turn at
// the input it is fills the text and its cut (or, merged, the lines), then, after the
// turn, makes and parses the lines; the main thread and the site thread account for
// them. state and owners change only
// under the pipeline's lock, which hands the rest of the chunk from one stage to the
// next. The lines are made in place as the text is cut, and the ring lies on small
// pages, so a chunk's memory is taken only where lines, text and packed fields are.
struct chunk {
  chunk_state state;
  int count;
  int owners;  // while accounting: the main thread, and the site thread when it runs
  bool terminated;     // merged lines, each in text with its NUL; else the log's text
  // The log's text: the end of the chunk's reads (the text after it is the next
  // chunk's), whether its first read is the log's first line, where the lines left to
  // the main thread start (cut when none) and whether the reads end inside the dropped
  // rest of an over-long line.
  int cut;
  bool log_start;
  int rest_at;
  bool ends_dropping;
  alignas(ring_line) unsigned char line_room[chunk_lines * sizeof(ring_line)];
  char text[chunk_text];
  char packed[packed_room];

  ring_line& line(int i) { return std::launder(reinterpret_cast<ring_line*>(line_room))[i]; }
};

// The site adds of a record that reaches the accounting out of log order (a line held
// back, or one the main thread parsed): the main thread writes the job with the
// record's host and its key, in the order it accounts them, and the site thread makes
// it in its place among the lines of the ring, before the ring line before_line.
struct alignas(64) side_job {
  site_job job;
  name_key key;
  long before_line = 0;
  char host[host_size];
};
constexpr long side_queue_size = 8192;

// Each kind of thread waits on a condition of its own, and a change wakes only a thread
// that waits for it: one wake per hand-off, not one for every thread at every change.
struct waiters {
  std::condition_variable cv;
  int count = 0;  // threads waiting on cv (under the pipeline's lock)
};

// Who may touch what. The fields are grouped by their owner; a thread reads another
// group only as its comment says.
struct pipeline {
  // Set by read_ahead_start before any thread that reads them starts, read-only
  // afterwards, so every thread may read them without the lock: the ring before all
  // threads, sites_elsewhere once the site thread (which does not read it) runs and
  // before the workers start.
  chunk* ring = nullptr;  // ring_size chunks in one mapping of small pages
  size_t ring_size = 0;
  size_t ring_bytes = 0;
  bool sites_elsewhere = false;  // the site thread runs and makes the site adds
  // With the lines' accounting order other than the log's: the jobs of the records
  // out of log order (side_queue_size of them) when the site thread runs.
  side_job* side_queue = nullptr;
  // The site thread makes the adds of the lines in the ring, in log order.
  bool ring_sites() const { return sites_elsewhere; }
  bool merged = false;           // the lines come from the merge of several logs
  long window = 0;               // the caller holds lines back for this many seconds

  // Guarded by lock: the hand-over of the chunks between the threads, the chunks' state
  // and owners, and who waits for what.
  std::mutex lock;
  waiters worker_wait;  // the input free and the next chunk free to fill, or the end
  waiters main_wait;    // the next chunk parsed, the end, or the site adds caught up
  waiters site_wait;    // lines finished by the main thread, or the stop
  bool filling = false;  // a worker holds the input and fills chunk filled
  long filled = 0;     // chunks filled
  long consumed = 0;   // chunks the main thread has finished (it alone writes it, under
                       // the lock, and may read it without)
  bool input_done = false;
  bool stopping = false;
  long sites_done = 0; // lines the site thread has finished
  long side_done = 0;  // side jobs the site thread has made

  // The input's, owned by the worker that holds it (filling), handed on under the lock:
  // the text the last chunk filled left over (the start of a read whose end was not in
  // it), and whether the log's text has all been read.
  const char* carry_from = nullptr;
  int carry_length = 0;
  bool source_ended = false;

  // The main thread's own: the threads, its place in the ring and what it handed out.
  std::vector<std::thread> threads;
  int next_line = 0;   // the main thread's position in chunk (consumed % ring size)
  bool holding = false;
  int rest_at = 0;           // the next read of the lines left to the main thread
  bool rest_dropping = false;
  bool after_overlong = false;  // the chunk before ended inside an over-long line's rest
  char spare[line_size];
  long returned = 0;   // lines handed to the main thread
  long side_written = 0;  // side jobs written
  long side_finished = 0; // of them, those whose records are accounted
  long side_room = 0;     // side jobs the site thread had made when the main thread looked
  bool handing_ring = false;  // the line handed out last is a line of the ring, and
                              // its record not yet accounted
  parsed_line current; // the line handed out last, unless the caller gave one
  parsed_line* target = nullptr;  // the caller's line the next one is written into

  // Written by the main thread, read by the site thread: the lines the main thread has
  // finished, or the jobs of the site queue (release and acquire, so their site jobs
  // are visible to the site thread).
  alignas(64) std::atomic<long> published{0};

  // Written by the main thread, read by the site thread: the side jobs finished, always
  // stored before the lines finished (published), so that the site thread, seeing a
  // ring line finished, also sees every side job to be made before it.
  std::atomic<long> side_published{0};

  // The site thread's own between two calls of site_sync, which adds them to
  // sites_today and total_sites while the site thread waits: the new sites it counted.
  // They sit on a cache line of their own; the two counters of the model lie beside
  // counters the main thread raises for every line.
  alignas(64) uint64_t new_day_sites = 0;
  uint64_t new_month_sites = 0;
  alignas(64) char end_of_site_counts = 0;
};

pipeline* active = nullptr;

constexpr int lookahead = 16;

void prefetch_line(const chunk& c, const ring_line& line) {
  // The line with the intent to write (the site job), then its packed fields.
  const char* head = reinterpret_cast<const char*>(&line);
  for (size_t at = 0; at < sizeof(ring_line); at += 64) __builtin_prefetch(head + at, 1);
  __builtin_prefetch(head + sizeof(ring_line) - 1, 1);
  const char* fields = c.packed + line.packed_at;
  for (int at = 0; at < 256; at += 64) __builtin_prefetch(fields + at);
}

constexpr int slot_lookahead = 20;

// The index slots of the two site tables a line a little further ahead will add to:
// with many distinct sites they are spread over a large array and miss the cache. The
// keys were written by a worker, so they are read from the line only here, a few lines
// after prefetch_line asked for them.
void prefetch_sites(const chunk& c, const ring_line& line) {
  if (!line.shaped || !line.prep.date_ok) return;
  __builtin_prefetch(c.packed + line.packed_at);  // the host, which the adds compare
  hnode_prefetch(nullptr, line.prep.host_key, site_table);
  hnode_prefetch(nullptr, line.prep.host_key, day_site_table);
}

// The visitor slot a line a little further ahead counts in (main thread: the visitor
// table is the accounting's). The line is one prefetch_line asked for some lines
// before, so reading its key does not wait for the processor that wrote it.
constexpr int visitor_lookahead = lookahead / 2;
void prefetch_visitor(const ring_line& line) {
  if (line.shaped && line.prep.date_ok) visitor_prefetch(line.prep.visitor);
}

chunk& slot(pipeline& p, long sequence) {
  return p.ring[static_cast<size_t>(sequence % static_cast<long>(p.ring_size))];
}

// Waits on w under hold until ready() holds.
template <typename Ready>
void wait_for(waiters& w, std::unique_lock<std::mutex>& hold, Ready ready) {
  while (!ready()) {
    ++w.count;
    w.cv.wait(hold);
    --w.count;
  }
}

// Wakes one (or every) thread waiting on w; called under the lock.
void wake_one(waiters& w) {
  if (w.count > 0) w.cv.notify_one();
}
void wake_all(waiters& w) {
  if (w.count > 0) w.cv.notify_all();
}

// Fills the chunk with the next text of the log, read straight into it on the
// processor that then parses it, and cuts it where a read of log_read_line ends: a read
// takes up to line_size - 1 bytes, up to and including a newline, so every newline ends
// one, and past the last newline the reads are line_size - 1 bytes each. The text after
// the cut (less than a read, without a newline) begins the next chunk. true once the
// input has ended and all of it is in a chunk.
bool fill_text(pipeline& p, chunk& c, long sequence) {
  c.count = 0;
  c.terminated = false;
  c.log_start = sequence == 0;
  int used = 0;
  if (p.carry_length > 0) {
    std::memcpy(c.text, p.carry_from, static_cast<size_t>(p.carry_length));
    used = p.carry_length;
  }
  while (used < chunk_text && !p.source_ended) {
    const size_t got = log_read_block(c.text + used, static_cast<size_t>(chunk_text - used));
    if (got == 0)
      p.source_ended = true;
    else
      used += static_cast<int>(got);
  }
  int cut = used;
  if (!p.source_ended) {
    const void* newline = memrchr(c.text, '\n', static_cast<size_t>(used));
    const int after =
        newline != nullptr ? static_cast<int>(static_cast<const char*>(newline) - c.text) + 1 : 0;
    cut = after + (used - after) / (line_size - 1) * (line_size - 1);
  }
  c.cut = cut;
  p.carry_from = c.text + cut;
  p.carry_length = used - cut;
  return p.source_ended && p.carry_length == 0;
}

// With several logs merged, the chunk takes whole lines from the merge, each with its
// log and its line number there, as many as the packed fields' worst case leaves room
// for. true once the merge has ended.
bool fill_lines(chunk& c) {
  c.count = 0;
  c.terminated = true;
  c.cut = 0;
  int used = 0;
  while (c.count < merged_lines && used + line_size <= chunk_text) {
    char* text = c.text + used;
    line_origin origin;
    const int length = merge_read_line(text, line_size, origin);
    if (length == 0) return true;
    ring_line& out = *new (&c.line(c.count++)) ring_line;
    out.overlong = log_read_full(text, length, line_size);
    out.text_at = used;
    // Only the first line of its own log can be a header.
    out.header = origin.line == 1;
    out.log = origin.log;
    out.log_line = origin.line;
    if (out.overlong)
      merge_drop_rest(text, line_size);
    else
      used += length + 1;
  }
  return false;
}

// The read of log_read_line that starts at at in text, whose reads end at cut.
struct text_read {
  int take;   // its bytes
  bool crlf;  // it ends in a carriage return and newline: the line drops the CR
  bool full;  // it fills a line buffer before its line's end: an over-long line, or part of one
};

text_read next_read(const char* text, int at, int cut) {
  int take = cut - at < line_size - 1 ? cut - at : line_size - 1;
  const void* newline = std::memchr(text + at, '\n', static_cast<size_t>(take));
  if (newline != nullptr) take = static_cast<int>(static_cast<const char*>(newline) - (text + at)) + 1;
  const bool crlf = take >= 2 && text[at + take - 1] == '\n' && text[at + take - 2] == '\r';
  return {take, crlf, take == line_size - 1 && text[at + take - 1] != '\n'};
}

// The read made the line log_read_line hands out, in place where it can be: a CRLF read
// ends in its own newline and NUL; any other gets its NUL on the first byte after it,
// which the caller puts back (kept) once the line is parsed. The text after the cut is
// read by the next chunk's filler meanwhile, so a read that ends at the cut is copied
// into spare first.
struct read_line_view {
  char* line;
  char* put_back = nullptr;
  char kept = '\0';
  void restore() const {
    if (put_back != nullptr) *put_back = kept;
  }
};

read_line_view open_read(chunk& c, int at, const text_read& r, char* spare) {
  read_line_view v{c.text + at};
  if (r.crlf) {
    v.line[r.take - 2] = '\n';
    v.line[r.take - 1] = '\0';
  } else if (at + r.take < c.cut) {
    v.put_back = v.line + r.take;
    v.kept = *v.put_back;
    *v.put_back = '\0';
  } else {
    std::memcpy(spare, v.line, static_cast<size_t>(r.take));
    spare[r.take] = '\0';
    v.line = spare;
  }
  return v;
}

// A line as the line-by-line loop reads it: its fields and, with the shape of a log
// line, the record's preparation; without it, whether it is the header (the log's first
// line, beginning "format="). true when shaped.
bool parse_one(char* line, bool may_be_header, LogRecord& rec, record_prep& prep,
               parse_notes& notes, bool& header) {
  header = false;
  const bool shaped = parse_fields(line, rec, notes) != 0;
  if (shaped)
    record_prepare(rec, prep);
  else
    header = may_be_header && std::strncmp(line, "format=", 7) == 0;
  return shaped;
}

// Copies the text of a field of size bytes (terminated within them) to to with its
// NUL, and gives its length. Sixteen bytes a step: every block read lies inside the
// field (when size is no multiple of sixteen the last is the block that ends at the
// field's end), and up to fifteen bytes after the NUL are written too.
template <size_t size>
size_t pack_field(const char (&field)[size], char* to) {
#if defined(__SSE2__)
  static_assert(size >= 16, "a field holds a block");
  const __m128i zero = _mm_setzero_si128();
  size_t at = 0;
  for (; at + 16 <= size; at += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(field + at));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + at), v);
    const unsigned nul = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, zero)));
    if (nul != 0) return at + static_cast<size_t>(__builtin_ctz(nul));
  }
  if (at < size) {
    const size_t last = size - 16;
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(field + last));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + last), v);
    // The bytes before at held no NUL.
    const unsigned nul = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, zero)));
    if (nul != 0) return last + static_cast<size_t>(__builtin_ctz(nul));
  }
#endif
  const size_t n = strnlen(field, size - 1);
  std::memcpy(to, field, n);
  to[n] = '\0';
  return n;
}

// Copies the record's fields one after the other to to, noting their lengths.
int pack_record(const LogRecord& rec, char* to, uint16_t (&length)[packed_fields]) {
  int used = 0;
  const auto pack = [&](int f, size_t n) {
    length[f] = static_cast<uint16_t>(n);
    used += static_cast<int>(n) + 1;
  };
  pack(0, pack_field(rec.host, to + used));
  pack(1, pack_field(rec.date_text, to + used));
  pack(2, pack_field(rec.url, to + used));
  pack(3, pack_field(rec.referrer, to + used));
  pack(4, pack_field(rec.agent, to + used));
  pack(5, pack_field(rec.vhost, to + used));
  pack(6, pack_field(rec.agent_whole, to + used));
  return used;
}

// A packed field of n characters at from back into a field of size bytes, with its
// NUL. Sixteen bytes a step up to the block that holds the NUL; where that block would
// pass the field's end, the block that ends there instead. The bytes read after the
// NUL lie in the chunk's packed room, and those written after it inside the field.
template <size_t size>
void unpack_field(const char* from, size_t n, char (&field)[size]) {
#if defined(__SSE2__)
  for (size_t at = 0;; at += 16) {
    if (at + 16 > size) {
      const size_t last = size - 16;
      _mm_storeu_si128(reinterpret_cast<__m128i*>(field + last),
                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + last)));
      return;
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(field + at),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + at)));
    if (n < at + 16) return;
  }
#else
  std::memcpy(field, from, n + 1);
#endif
}

// The packed fields back into a record, each with its NUL.
void unpack_record(const char* from, const uint16_t (&length)[packed_fields], LogRecord& rec) {
  unpack_field(from, length[0], rec.host);
  from += length[0] + 1;
  unpack_field(from, length[1], rec.date_text);
  from += length[1] + 1;
  unpack_field(from, length[2], rec.url);
  from += length[2] + 1;
  unpack_field(from, length[3], rec.referrer);
  from += length[3] + 1;
  unpack_field(from, length[4], rec.agent);
  from += length[4] + 1;
  unpack_field(from, length[5], rec.vhost);
  from += length[5] + 1;
  unpack_field(from, length[6], rec.agent_whole);
}

// A worker's lines and their packed fields go to a small area of its own first, and
// from there to the chunk a few dozen lines at a time. The chunk's memory was last read
// on other processors, so a store to it misses the cache; parsing a line reads back
// bytes just stored (the NUL put on the byte after the read, the cuts the split makes),
// and such a load waits until every store before it has left. Stores that miss would
// hold up every line that way; copied in blocks, they hold up only the copy.
static_assert(std::is_trivially_copyable<ring_line>::value, "staged lines are copied as bytes");
constexpr int stage_lines = 32;
constexpr int stage_room = stage_lines * 256 + packed_max + packed_slack;

struct stage_area {
  alignas(ring_line) unsigned char line_room[stage_lines * sizeof(ring_line)];
  char packed[stage_room];
  int lines = 0;        // lines staged
  int first_line = 0;   // the chunk's line the first staged one goes to
  int packed_from = 0;  // the chunk's packed offset of packed[0]

  ring_line& line(int i) { return std::launder(reinterpret_cast<ring_line*>(line_room))[i]; }
  // Whether the next line may have to wait for a flush: the lines are all taken, or
  // the room left may not hold one more line's fields.
  bool full(int packed_end) const {
    return lines == stage_lines || packed_end - packed_from > stage_room - packed_max - packed_slack;
  }
};

// Copies the staged lines and the packed fields up to packed_end into the chunk.
void stage_flush(stage_area& s, chunk& c, int packed_end) {
  std::memcpy(&c.line(s.first_line), s.line_room, static_cast<size_t>(s.lines) * sizeof(ring_line));
  std::memcpy(c.packed + s.packed_from, s.packed, static_cast<size_t>(packed_end - s.packed_from));
  s.first_line += s.lines;
  s.lines = 0;
  s.packed_from = packed_end;
}

// Parses a line into the worker's own record (rec, in its cache) and packs the result
// into the staged fields at the chunk's packed offset packed; the packed end.
int parse_into(stage_area& s, ring_line& out, char* line, LogRecord& rec, int packed) {
  out.shaped = parse_one(line, out.header, rec, out.prep, out.notes, out.header);
  out.status = rec.status;
  out.bytes = rec.bytes;
  out.packed_at = packed;
  return packed + pack_record(rec, s.packed + (packed - s.packed_from), out.length);
}

// The worker's part of a chunk of the log's text: it cuts the reads as it goes and
// parses each line. A chunk does not know whether its first read continues an
// over-long line of the chunk before; the reads are cut the same either way, and the
// line it makes of that first read is dropped by the main thread when it does. Lines
// beyond the chunk's line slots or its packed room are left to the main thread
// (rest_at), which happens only with very short lines.
void parse_text(chunk& c, LogRecord& rec, char* spare, stage_area& s) {
  int packed = 0;
  bool dropping = false;
  int at = 0;
  s.lines = 0;
  s.first_line = 0;
  s.packed_from = 0;
  while (at < c.cut) {
    const text_read r = next_read(c.text, at, c.cut);
    if (dropping) {
      if (!r.full) dropping = false;
      at += r.take;
      continue;
    }
    if (c.count == chunk_lines || packed > packed_room - packed_max - packed_slack) break;
    if (s.full(packed)) stage_flush(s, c, packed);
    ring_line& out = *new (&s.line(s.lines++)) ring_line;
    ++c.count;
    out.overlong = r.full;
    out.header = c.log_start && at == 0;
    if (r.full) {
      dropping = true;
    } else {
      const read_line_view v = open_read(c, at, r, spare);
      packed = parse_into(s, out, v.line, rec, packed);
      v.restore();
    }
    at += r.take;
  }
  stage_flush(s, c, packed);
  c.rest_at = at;
  c.ends_dropping = dropping;
}

// The worker's part of a chunk of merged lines, each in the text with its NUL.
void parse_lines(chunk& c, LogRecord& rec, stage_area& s) {
  int packed = 0;
  s.lines = 0;
  s.first_line = 0;
  s.packed_from = 0;
  for (int i = 0; i < c.count; ++i) {
    if (s.full(packed)) stage_flush(s, c, packed);
    ring_line& out = *new (&s.line(s.lines++)) ring_line(c.line(i));
    if (out.overlong) continue;
    packed = parse_into(s, out, c.text + out.text_at, rec, packed);
  }
  stage_flush(s, c, packed);
  c.rest_at = 0;
  c.ends_dropping = false;
}

// With lines held back for a window of seconds: the lines' times, and which lines of
// the chunk may go on at once, behind the held lines, when none of those is newer: no
// later line of the chunk is older, and a later one is more than the window newer, so
// the line would go on, behind those, before any line after that one were read. Lines
// without a usable time are never held and change nothing.
void mark_in_order(chunk& c, long window) {
  int64_t later_min = INT64_MAX;
  int64_t later_max = INT64_MIN;
  for (int i = c.count - 1; i >= 0; --i) {
    ring_line& l = c.line(i);
    l.in_order = false;
    if (l.overlong || !l.shaped || !l.prep.date_ok) continue;
    const int64_t t = reorder_time(l.prep.time);
    l.seconds = t;
    l.in_order = later_min >= t && later_max > t + window;
    if (t < later_min) later_min = t;
    if (t > later_max) later_max = t;
  }
}

// A worker waits for the input and the next chunk to be free, fills the chunk, hands
// the input on and parses what it filled.
void worker(pipeline& p) {
  LogRecord rec;
  char spare[line_size];
  stage_area stage;
  for (;;) {
    chunk* c;
    long sequence;
    {
      std::unique_lock<std::mutex> hold(p.lock);
      wait_for(p.worker_wait, hold, [&] {
        return p.stopping || p.input_done ||
               (!p.filling && slot(p, p.filled).state == chunk_free);
      });
      if (p.stopping || p.input_done) return;
      p.filling = true;
      sequence = p.filled;
      c = &slot(p, sequence);
      c->state = chunk_filling;
    }
    const bool ended = p.merged ? fill_lines(*c) : fill_text(p, *c, sequence);
    const bool any = c->terminated ? c->count > 0 : c->cut > 0;
    {
      std::lock_guard<std::mutex> hold(p.lock);
      p.filling = false;
      if (any) {
        c->state = chunk_parsing;
        ++p.filled;
      } else {
        c->state = chunk_free;
      }
      if (ended) {
        p.input_done = true;
        wake_all(p.worker_wait);
        wake_one(p.main_wait);
      } else if (slot(p, p.filled).state == chunk_free) {
        wake_one(p.worker_wait);  // the input and the next chunk are free
      }
    }
    if (!any) return;
    if (c->terminated)
      parse_lines(*c, rec, stage);
    else
      parse_text(*c, rec, spare, stage);
    if (p.window > 0) mark_in_order(*c, p.window);
    {
      std::lock_guard<std::mutex> hold(p.lock);
      c->state = chunk_parsed;
      // The main thread only waits for the oldest chunk not yet consumed.
      if (c == &slot(p, p.consumed)) wake_one(p.main_wait);
    }
  }
}

// A chunk is free again once everyone who accounts for it is done. The main thread's
// release moves it on to the next chunk (the workers read where it stands) and tells
// the site thread that the chunk's lines are finished.
void release_chunk(pipeline& p, chunk& c, bool by_main) {
  std::lock_guard<std::mutex> hold(p.lock);
  if (by_main) ++p.consumed;
  if (--c.owners == 0) {
    c.state = chunk_free;
    // A worker waits for this chunk only when it is the next to fill and no other
    // worker holds the input; the one that does wakes the next when it is done.
    if (!p.filling && &c == &slot(p, p.filled)) wake_one(p.worker_wait);
  }
  if (by_main && p.ring_sites()) wake_one(p.site_wait);
}

// The site thread's adds print nothing in their place among the main thread's
// messages: a host from the parser is never longer than a site name may be, so it is
// never cut (with a warning). Group names that would be cut keep the adds on the main
// thread (site_groups_fit).
static_assert(host_size - 1 <= hnode_name_limit, "a parsed host must fit a site name uncut");

// The site thread: the site adds of the lines the main thread has finished, in log
// order, behind it; with side jobs, each of those before the ring line it is to come
// before, in the order written.
void site_worker(pipeline& p) {
  long done = 0;
  long side = 0;
  long sequence = 0;
  int at = 0;
  // A side job finished and due before the next ring line.
  const auto side_due = [&](long side_target) {
    return side < side_target && p.side_queue[side % side_queue_size].before_line <= done;
  };
  for (;;) {
    long target;
    long side_target;
    {
      std::unique_lock<std::mutex> hold(p.lock);
      wait_for(p.site_wait, hold, [&] {
        return p.stopping || p.published.load(std::memory_order_acquire) > done ||
               side_due(p.side_published.load(std::memory_order_acquire));
      });
      // The lines' count first: the side jobs' count read after it holds every side job
      // due before those lines.
      target = p.published.load(std::memory_order_acquire);
      side_target = p.side_published.load(std::memory_order_acquire);
      if (target <= done && !side_due(side_target)) return;  // stopping, all done
    }
    for (;;) {
      for (; side_due(side_target); ++side) {
        const side_job& j = p.side_queue[side % side_queue_size];
        if (j.job.add || j.job.group != nullptr)
          run_site_job(j.host, j.key, j.job, p.new_day_sites, p.new_month_sites);
      }
      if (done >= target) break;
      chunk& c = slot(p, sequence);
      // A worker wrote all of the chunk's lines before the main thread took it, and the
      // main thread writes only their site jobs: prefetch_sites may read a line the
      // main thread has not finished yet, so the site thread asks ahead even when it
      // runs right behind the main thread.
      if (at + slot_lookahead < c.count) prefetch_sites(c, c.line(at + slot_lookahead));
      const ring_line& line = c.line(at);
      if (line.job.add || line.job.group != nullptr)
        run_site_job(c.packed + line.packed_at, line.prep.host_key, line.job, p.new_day_sites,
                     p.new_month_sites);
      ++done;
      if (++at == c.count) {
        release_chunk(p, c, false);
        ++sequence;
        at = 0;
      }
    }
    {
      std::lock_guard<std::mutex> hold(p.lock);
      p.sites_done = done;
      p.side_done = side;
      wake_one(p.main_wait);
    }
  }
}

// site_sync while the site thread runs: waits until it has made the adds of every line
// the main thread has finished.
void wait_for_site_thread() {
  pipeline& p = *active;
  // The side jobs finished (not that of a record being accounted, which comes after).
  p.side_published.store(p.side_finished, std::memory_order_release);
  std::unique_lock<std::mutex> hold(p.lock);
  wake_one(p.site_wait);
  wait_for(p.main_wait, hold, [&] {
    return p.sites_done >= p.published.load(std::memory_order_acquire) &&
           p.side_done >= p.side_finished;
  });
  p.side_room = p.side_done;
  // The site thread waits now, and wrote its counts before it said so under the lock.
  sites_today += p.new_day_sites;
  total_sites += p.new_month_sites;
  p.new_day_sites = 0;
  p.new_month_sites = 0;
}

// Group entries of sites longer than a site name can be are cut with a warning when
// they are made; that warning must come in its place among the main thread's
// messages, so such groups keep the site adds on the main thread.
bool site_groups_fit() {
  for (const nlist* g = group_site_list; g != nullptr; g = g->next)
    if (std::strlen(g->name) > static_cast<size_t>(hnode_name_limit - 1)) return false;
  return true;
}

void stop(pipeline& p) {
  {
    std::lock_guard<std::mutex> hold(p.lock);
    p.stopping = true;
    for (waiters* w : {&p.worker_wait, &p.site_wait}) w->cv.notify_all();
  }
  for (std::thread& t : p.threads) t.join();
  p.threads.clear();
  delete[] p.side_queue;
  p.side_queue = nullptr;
}

// The chunks live in one mapping of small pages: a chunk is sized for its worst case
// (every line as long as its fields may be), and only the pages that lines, text and
// packed fields are written to take memory.
bool map_ring(pipeline& p, size_t count) {
  const size_t bytes = count * sizeof(chunk);
  void* piece = sparse_alloc(bytes);
  if (piece == nullptr) return false;
  p.ring = static_cast<chunk*>(piece);
  for (size_t i = 0; i < count; ++i) {
    chunk& c = p.ring[i];
    c.state = chunk_free;
    c.count = 0;
    c.owners = 0;
  }
  p.ring_size = count;
  p.ring_bytes = bytes;
  return true;
}

void unmap_ring(pipeline& p) {
  if (p.ring == nullptr) return;
  sparse_free(p.ring, p.ring_bytes);
  p.ring = nullptr;
  p.ring_size = 0;
}

}  // namespace

int plan_read_ahead(int processors) {
  // One worker, with the site thread beside it, ends the run later
  // than reading line by line (the hand-offs cost more than the parsing it moves).
  if (processors < 4) return 0;
  int workers = processors - 2;
  if (workers < 1) workers = 1;
  if (workers > read_ahead_max_workers) workers = read_ahead_max_workers;
  return workers;
}

bool read_ahead_start(int workers, site_order order, long window) {
  if (active != nullptr || workers < 1) return false;
  if (workers > read_ahead_max_workers) workers = read_ahead_max_workers;

  pipeline* p = new (std::nothrow) pipeline;
  if (p == nullptr) return false;
  p->merged = merge_active();
  p->window = window;
  int started = 0;  // workers running
  try {
    if (!map_ring(*p, static_cast<size_t>(read_ahead_ring_chunks(workers)))) throw std::bad_alloc();
    // Whether the site thread runs is settled before the workers, which read it, start.
    const bool side = order == site_order::accounting;
    if (side) p->side_queue = new (std::nothrow) side_job[side_queue_size];
    if (site_groups_fit() && (!side || p->side_queue != nullptr)) {
      try {
        p->threads.emplace_back(site_worker, std::ref(*p));
        p->sites_elsewhere = true;
      } catch (const std::exception&) {
        // Without it the main thread makes the site adds itself.
      }
    }
    // The workers next: once one runs, the input is the pipeline's.
    for (; started < workers; ++started) p->threads.emplace_back(worker, std::ref(*p));
  } catch (const std::exception&) {
    // Without a worker nothing has been read yet: the caller reads line by line. Once
    // one runs it may have taken the input, so the run goes on with those that started.
    if (started > 0) {
      active = p;
      if (p->sites_elsewhere) site_sync = wait_for_site_thread;
      return true;
    }
    stop(*p);
    unmap_ring(*p);
    delete p;
    return false;
  }
  active = p;
  if (p->sites_elsewhere) site_sync = wait_for_site_thread;
  return true;
}

namespace {

// Hands line i of the chunk held to the main thread: its fields copied into the
// main thread's own line.
parsed_line* hand_out(pipeline& p, chunk& c, int i) {
  const ring_line& r = c.line(i);
  parsed_line& out = p.target != nullptr ? *p.target : p.current;
  out.line = nullptr;
  out.overlong = r.overlong;
  out.shaped = r.shaped;
  out.header = r.header;
  out.in_order = r.in_order;
  out.seconds = r.seconds;
  out.defer = p.ring_sites() ? &c.line(i).job : nullptr;
  p.handing_ring = true;
  out.log = r.log;
  out.log_line = r.log_line;
  if (!r.overlong) {
    out.notes = r.notes;
    if (r.shaped) out.prep = r.prep;
    out.rec.status = r.status;
    out.rec.bytes = r.bytes;
    unpack_record(c.packed + r.packed_at, r.length, out.rec);
  }
  ++p.returned;
  return &out;
}

// The next of the lines a worker left to the main thread, parsed here; nullptr once
// they are done. Their site adds are made here too (defer stays unset), after the site
// thread has made those of every line before them.
parsed_line* rest_line(pipeline& p, chunk& c) {
  while (p.rest_at < c.cut) {
    const int at = p.rest_at;
    const text_read r = next_read(c.text, at, c.cut);
    p.rest_at += r.take;
    if (p.rest_dropping) {
      if (!r.full) p.rest_dropping = false;
      continue;
    }
    // With side jobs the loop gives the line one; else the site adds are made here.
    if (p.ring_sites() && p.side_queue == nullptr) wait_for_site_thread();
    p.handing_ring = false;
    parsed_line& out = p.target != nullptr ? *p.target : p.current;
    out.line = nullptr;
    out.defer = nullptr;
    out.log = 0;
    out.log_line = 0;
    out.overlong = r.full;
    out.shaped = false;
    out.header = false;
    out.in_order = false;
    out.seconds = 0;
    if (r.full) {
      p.rest_dropping = true;
    } else {
      const read_line_view v = open_read(c, at, r, p.spare);
      out.shaped = parse_one(v.line, false, out.rec, out.prep, out.notes, out.header);
      v.restore();
    }
    return &out;
  }
  return nullptr;
}

}  // namespace

site_job* read_ahead_site_job(const char* host, const name_key& key) {
  if (active == nullptr || active->side_queue == nullptr || !active->sites_elsewhere)
    return nullptr;
  pipeline& p = *active;
  p.side_finished = p.side_written;  // the job written last is finished
  if (p.side_written - p.side_room >= side_queue_size) {
    // The queue looks full: the site thread makes the jobs written so far (and the
    // lines before them), and the main thread learns how far it has got.
    p.side_published.store(p.side_written, std::memory_order_release);
    std::unique_lock<std::mutex> hold(p.lock);
    wake_one(p.site_wait);
    wait_for(p.main_wait, hold, [&] { return p.side_written - p.side_done < side_queue_size; });
    p.side_room = p.side_done;
  }
  side_job& j = p.side_queue[static_cast<unsigned long>(p.side_written) % side_queue_size];
  ++p.side_written;
  // Before the ring line handed out last while that line's record is not accounted,
  // else after every ring line handed out.
  j.before_line = p.handing_ring ? p.returned - 1 : p.returned;
  j.job = site_job{};
  j.key = key;
  std::memcpy(j.host, host, host_size);
  return &j.job;
}

void read_ahead_accounted(bool own_job) {
  if (active == nullptr) return;
  active->side_finished = active->side_written;
  if (own_job) active->handing_ring = false;
}

void read_ahead_into(parsed_line* line) {
  if (active != nullptr) active->target = line;
}

parsed_line* read_ahead_next() {
  if (active == nullptr) return nullptr;
  pipeline& p = *active;
  // The line handed out last is finished. The site thread reads the count when it is
  // woken (at the end of a chunk, or by site_sync) or before it waits.
  if (p.ring_sites()) {
    if (p.side_queue != nullptr) {
      p.side_finished = p.side_written;
      p.side_published.store(p.side_written, std::memory_order_release);
    }
    p.published.store(p.returned, std::memory_order_release);
  }
  for (;;) {
    if (p.holding) {
      chunk& c = slot(p, p.consumed);
      if (p.next_line < c.count) {
        // A worker on another processor wrote the lines: start moving the parts the
        // accounting reads of a line a few ahead into this processor's cache.
        if (p.next_line + lookahead < c.count)
          prefetch_line(c, c.line(p.next_line + lookahead));
        if (!p.sites_elsewhere && p.next_line + slot_lookahead < c.count)
          prefetch_sites(c, c.line(p.next_line + slot_lookahead));
        if (Visits && p.next_line + visitor_lookahead < c.count)
          prefetch_visitor(c.line(p.next_line + visitor_lookahead));
        return hand_out(p, c, p.next_line++);
      }
      if (parsed_line* line = rest_line(p, c)) return line;
      // The chunk is used up: the site thread gets to the end of it, then a worker may
      // fill it again.
      p.after_overlong = c.rest_at < c.cut ? p.rest_dropping : c.ends_dropping;
      p.holding = false;
      // Every line of the chunk is finished, a first line passed over as the rest of an
      // over-long line too: the site thread goes through them all before it lets go of
      // the chunk, also when the main thread hands out none of them.
      if (p.ring_sites()) p.published.store(p.returned, std::memory_order_release);
      release_chunk(p, c, true);
    }
    std::unique_lock<std::mutex> hold(p.lock);
    wait_for(p.main_wait, hold, [&] {
      return (p.consumed < p.filled && slot(p, p.consumed).state == chunk_parsed) ||
             (p.input_done && p.consumed == p.filled);
    });
    if (p.consumed == p.filled) {
      p.handing_ring = false;
      return nullptr;
    }
    p.holding = true;
    p.next_line = 0;
    chunk& c = slot(p, p.consumed);
    c.state = chunk_accounting;
    c.owners = p.ring_sites() ? 2 : 1;
    hold.unlock();
    p.rest_at = c.rest_at;
    p.rest_dropping = false;
    if (!c.terminated && p.after_overlong) {
      // The first read continues the over-long line the chunk before ended in: it is
      // dropped, and the reads after it are dropped as the worker found them.
      p.next_line = 1;
      ++p.returned;
    }
  }
}

void read_ahead_stop() {
  if (active == nullptr) return;
  if (active->sites_elsewhere) {
    // Every line is finished now: the site thread makes the last adds, then ends.
    active->side_finished = active->side_written;
    active->side_published.store(active->side_written, std::memory_order_release);
    active->published.store(active->returned, std::memory_order_release);
    wait_for_site_thread();
    site_sync = nullptr;
  }
  stop(*active);
  unmap_ring(*active);
  delete active;
  active = nullptr;
}
