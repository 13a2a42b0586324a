// The buffer of held lines. Lines mostly come in time order, so a held line goes to one
// of two places: a ring in time order (a line at least as new as the ring's newest is
// appended, O(1)), or, when it is older, a binary heap of the late ones. The oldest held
// line is the earlier of the ring's first and the heap's top, by (time, order read), so
// equal times keep the order they were read in. The slots the lines are read into come
// in blocks, taken as the held lines need them, and are reused newest first, so the
// memory in use follows the lines the window holds, up to reorder_max_lines.
#include "intake/reorder.h"

#include <cstddef>
#include <memory>
#include <new>

namespace {

constexpr int block_lines = 64;
constexpr int block_count = reorder_max_lines / block_lines;
static_assert(reorder_max_lines % block_lines == 0, "whole blocks of slots");
static_assert((reorder_max_lines & (reorder_max_lines - 1)) == 0, "the ring's size is a power of two");

struct held {
  int64_t seconds;
  uint64_t order;  // the count of lines held before it
  parsed_line* line;
};

bool earlier(const held& a, const held& b) {
  return a.seconds != b.seconds ? a.seconds < b.seconds : a.order < b.order;
}

struct reorder_state {
  int64_t window = 0;
  std::unique_ptr<parsed_line[]> blocks[block_count];
  int blocks_made = 0;
  std::unique_ptr<parsed_line*[]> free_slots;  // a stack, the slot to use next on top
  int free_count = 0;
  std::unique_ptr<held[]> ring;  // in time order
  size_t ring_first = 0;
  size_t ring_count = 0;
  std::unique_ptr<held[]> late;  // a binary heap, the oldest on top
  size_t late_count = 0;
  uint64_t next_order = 0;
  bool reached_cap = false;
  bool cap_told = false;

  int held_count() const { return static_cast<int>(ring_count + late_count); }
};

reorder_state* active = nullptr;

constexpr size_t ring_mask = reorder_max_lines - 1;

// Days from 1 March of year 0 to the date, for any day number of the month.
int64_t day_number(int64_t year, int month, int day) {
  if (month <= 2) --year;
  const int64_t era_years = year >= 0 ? year : year - 399;
  const int64_t era = era_years / 400;
  const int64_t year_of_era = year - era * 400;
  const int64_t shifted_month = month > 2 ? month - 3 : month + 9;
  const int64_t day_of_year = (153 * shifted_month + 2) / 5 + day - 1;
  const int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + day_of_era;
}

bool grow(reorder_state& r) {
  if (r.blocks_made == block_count) return false;
  parsed_line* block = new (std::nothrow) parsed_line[block_lines];
  if (block == nullptr) return false;
  r.blocks[r.blocks_made++].reset(block);
  for (int i = block_lines - 1; i >= 0; --i) r.free_slots[r.free_count++] = &block[i];
  return true;
}

void late_push(reorder_state& r, const held& h) {
  held* heap = r.late.get();
  size_t at = r.late_count++;
  while (at > 0) {
    const size_t parent = (at - 1) / 2;
    if (!earlier(h, heap[parent])) break;
    heap[at] = heap[parent];
    at = parent;
  }
  heap[at] = h;
}

void late_pop(reorder_state& r) {
  held* heap = r.late.get();
  const held last = heap[--r.late_count];
  size_t at = 0;
  for (;;) {
    size_t child = 2 * at + 1;
    if (child >= r.late_count) break;
    if (child + 1 < r.late_count && earlier(heap[child + 1], heap[child])) ++child;
    if (!earlier(heap[child], last)) break;
    heap[at] = heap[child];
    at = child;
  }
  heap[at] = last;
}

// The oldest held line, or nullptr when none is held.
const held* oldest(const reorder_state& r) {
  const held* first = r.ring_count > 0 ? &r.ring[r.ring_first] : nullptr;
  if (r.late_count == 0) return first;
  if (first == nullptr || earlier(r.late[0], *first)) return &r.late[0];
  return first;
}

// Takes the oldest held line out of the buffer; its slot is the next one read into.
parsed_line* take_oldest(reorder_state& r) {
  const held* h = oldest(r);
  if (h == nullptr) return nullptr;
  parsed_line* line = h->line;
  if (r.late_count > 0 && h == &r.late[0]) {
    late_pop(r);
  } else {
    r.ring_first = (r.ring_first + 1) & ring_mask;
    --r.ring_count;
  }
  r.free_slots[r.free_count++] = line;
  return line;
}

}  // namespace

int64_t reorder_time(const record_date& t) {
  return ((day_number(t.year, t.month, t.day) * 24 + t.hour) * 60 + t.minute) * 60 + t.second;
}

bool reorder_start(long window) {
  reorder_stop();
  if (window <= 0) return false;
  std::unique_ptr<reorder_state> r(new (std::nothrow) reorder_state);
  if (!r) return false;
  r->window = window;
  r->free_slots.reset(new (std::nothrow) parsed_line*[reorder_max_lines]);
  r->ring.reset(new (std::nothrow) held[reorder_max_lines]);
  r->late.reset(new (std::nothrow) held[reorder_max_lines]);
  if (!r->free_slots || !r->ring || !r->late || !grow(*r)) return false;
  active = r.release();
  return true;
}

bool reorder_active() { return active != nullptr; }

void reorder_stop() {
  delete active;
  active = nullptr;
}

parsed_line* reorder_slot() {
  reorder_state& r = *active;
  if (r.held_count() == reorder_max_lines) {
    r.reached_cap = true;
    return nullptr;
  }
  if (r.free_count == 0 && !grow(r)) return nullptr;
  return r.free_slots[r.free_count - 1];
}

void reorder_hold(parsed_line* line, int64_t seconds) {
  reorder_state& r = *active;
  --r.free_count;  // the slot on top, given by reorder_slot
  const held h{seconds, r.next_order++, line};
  if (r.ring_count == 0 || seconds >= r.ring[(r.ring_first + r.ring_count - 1) & ring_mask].seconds) {
    r.ring[(r.ring_first + r.ring_count) & ring_mask] = h;
    ++r.ring_count;
  } else {
    late_push(r, h);
  }
}

parsed_line* reorder_due(int64_t seconds) {
  reorder_state& r = *active;
  const held* h = oldest(r);
  // Times lie within a few thousand years, so the sums cannot overflow.
  if (h == nullptr || h->seconds + r.window >= seconds) return nullptr;
  return take_oldest(r);
}

parsed_line* reorder_oldest() { return take_oldest(*active); }

bool reorder_cap_news() {
  if (active == nullptr || !active->reached_cap || active->cap_told) return false;
  active->cap_told = true;
  return true;
}
