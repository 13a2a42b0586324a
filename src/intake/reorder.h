// Lines held back for ReorderSeconds: a line that a server wrote a little after later
// ones (a slow request is written when it ends) is put back into time order before it
// reaches the accounting, so that it is counted in its own hour. Both read loops hold
// their prepared lines here between the parse and record_account; what comes out, and
// when, depends only on the lines' times and their order, so both give the same result.
//
// A held line goes on once a line more than the window newer than it arrives, at the
// end of the input, or when reorder_max_lines are held (the oldest first). It goes on
// in the order of its time, lines of equal time in the order they were read. A line
// later than the window reaches the accounting behind the lines that went on before it
// and is judged by the clock as without the buffer. Lines without a usable time are
// never held.
#pragma once

#include <cstdint>

#include "intake/parsed_line.h"
#include "intake/record.h"

// The most lines held at once. At that count the oldest goes on before its time.
constexpr int reorder_max_lines = 32768;
static_assert((reorder_max_lines & (reorder_max_lines - 1)) == 0, "the ring's size is a power of two");

// A record's time in seconds, for the window: the calendar days of its date (any day
// number 1 to 31 of any month counts on from the month's first day) and its time of day
// as the accounting reads them. Pure, for any thread.
int64_t reorder_time(const record_date& t);

// Starts holding lines for window seconds (window > 0). false when the memory for the
// first slots cannot be had: the caller then reads without holding.
bool reorder_start(long window);
// Releases every slot; held lines are dropped, so the caller takes them first.
void reorder_stop();

// The slot the next line is read into; nullptr when reorder_max_lines are held (or no
// memory for another slot can be had): the caller hands on the oldest first. The slot
// stays the next one until it is held.
inline parsed_line* reorder_slot();
// Holds the line in the slot last given by reorder_slot, at time seconds.
inline void reorder_hold(parsed_line* line, int64_t seconds);
// The oldest held line when it is more than the window older than seconds, else
// nullptr. The line is no longer held; it stays valid until the next line is read into
// a slot.
inline parsed_line* reorder_due(int64_t seconds);
// true while no line is held.
inline bool reorder_empty();
// true when no held line is newer than seconds (also when none is held).
inline bool reorder_none_newer(int64_t seconds);
// The oldest held line whatever its time, nullptr when none is held. As reorder_due.
parsed_line* reorder_oldest();
// true the first time reorder_slot has found reorder_max_lines held in this run.
bool reorder_cap_news();

// The buffer's state, for the inline steps every line takes; the rest of the unit
// (starting, growing, the heap of late lines) lies in reorder.cpp.
struct reorder_held {
  int64_t seconds;
  uint64_t order;  // the count of lines held before it
  parsed_line* line;
};

struct reorder_state {
  int64_t window = 0;
  parsed_line** free_slots = nullptr;  // a stack, the slot to use next on top
  int free_count = 0;
  reorder_held* ring = nullptr;  // the lines in time order
  size_t ring_first = 0;
  size_t ring_count = 0;
  reorder_held* late = nullptr;  // a binary heap of the later ones, the oldest on top
  size_t late_count = 0;
  uint64_t next_order = 0;
  int64_t newest = INT64_MIN;  // no held line is newer (reset when none is held)
};

extern reorder_state* reorder_now;  // while a read holds lines

parsed_line* reorder_slot_slow();
void reorder_hold_late(const reorder_held& h);

inline bool reorder_empty() { return reorder_now->ring_count + reorder_now->late_count == 0; }

inline bool reorder_none_newer(int64_t seconds) {
  return reorder_empty() || reorder_now->newest <= seconds;
}

inline parsed_line* reorder_slot() {
  reorder_state& r = *reorder_now;
  if (r.free_count > 0 && r.ring_count + r.late_count < static_cast<size_t>(reorder_max_lines))
    return r.free_slots[r.free_count - 1];
  return reorder_slot_slow();
}

inline void reorder_hold(parsed_line* line, int64_t seconds) {
  constexpr size_t mask = reorder_max_lines - 1;
  reorder_state& r = *reorder_now;
  --r.free_count;  // the slot on top, given by reorder_slot
  const uint64_t order = r.next_order++;
  if (seconds > r.newest) r.newest = seconds;
  if (r.ring_count == 0 || seconds >= r.ring[(r.ring_first + r.ring_count - 1) & mask].seconds) {
    // Field by field: a whole entry built first would be read back before its parts
    // have left the store buffer.
    reorder_held& h = r.ring[(r.ring_first + r.ring_count) & mask];
    h.seconds = seconds;
    h.order = order;
    h.line = line;
    ++r.ring_count;
  } else {
    reorder_hold_late(reorder_held{seconds, order, line});
  }
}

// The parts of a held line the accounting reads: it was written many lines ago, and
// is fetched back while the line before it is accounted.
inline void reorder_prefetch(const parsed_line& line) {
  __builtin_prefetch(&line.prep);
  __builtin_prefetch(reinterpret_cast<const char*>(&line.prep) + 64);
  __builtin_prefetch(line.rec.host);
  __builtin_prefetch(line.rec.url);
  __builtin_prefetch(&line.rec.status);
  __builtin_prefetch(line.rec.referrer);
  __builtin_prefetch(line.rec.agent);
  __builtin_prefetch(line.rec.vhost);
}

inline parsed_line* reorder_due(int64_t seconds) {
  constexpr size_t mask = reorder_max_lines - 1;
  reorder_state& r = *reorder_now;
  // Times lie within a few thousand years, so the sums cannot overflow.
  if (r.late_count == 0) {
    if (r.ring_count == 0 || r.ring[r.ring_first].seconds + r.window >= seconds) return nullptr;
    parsed_line* line = r.ring[r.ring_first].line;
    r.ring_first = (r.ring_first + 1) & mask;
    --r.ring_count;
    r.free_slots[r.free_count++] = line;
    if (r.ring_count > 0)
      reorder_prefetch(*r.ring[r.ring_first].line);
    else
      r.newest = INT64_MIN;
    return line;
  }
  const int64_t oldest = r.ring_count > 0 && r.ring[r.ring_first].seconds < r.late[0].seconds
                             ? r.ring[r.ring_first].seconds
                             : r.late[0].seconds;
  if (oldest + r.window >= seconds) return nullptr;
  return reorder_oldest();
}
