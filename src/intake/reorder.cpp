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

reorder_state* reorder_now = nullptr;

namespace {

constexpr int block_lines = 64;
constexpr int block_count = reorder_max_lines / block_lines;
static_assert(reorder_max_lines % block_lines == 0, "whole blocks of slots");
constexpr size_t ring_mask = reorder_max_lines - 1;

// What the inline steps do not need: the memory behind the state's arrays.
struct reorder_memory {
  reorder_state state;
  std::unique_ptr<parsed_line[]> blocks[block_count];
  int blocks_made = 0;
  std::unique_ptr<parsed_line*[]> free_slots;
  std::unique_ptr<reorder_held[]> ring;
  std::unique_ptr<reorder_held[]> late;
  bool reached_cap = false;
  bool cap_told = false;
};

reorder_memory* memory = nullptr;

bool earlier(const reorder_held& a, const reorder_held& b) {
  return a.seconds != b.seconds ? a.seconds < b.seconds : a.order < b.order;
}

// Days from 1 March of year 0 to the date, for any day number of the month.
int64_t day_number(int64_t year, int month, int day) {
  if (month <= 2) --year;
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const int64_t year_of_era = year - era * 400;
  const int64_t shifted_month = month > 2 ? month - 3 : month + 9;
  const int64_t day_of_year = (153 * shifted_month + 2) / 5 + day - 1;
  const int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + day_of_era;
}

bool grow(reorder_memory& m) {
  if (m.blocks_made == block_count) return false;
  parsed_line* block = new (std::nothrow) parsed_line[block_lines];
  if (block == nullptr) return false;
  m.blocks[m.blocks_made++].reset(block);
  reorder_state& r = m.state;
  for (int i = block_lines - 1; i >= 0; --i) r.free_slots[r.free_count++] = &block[i];
  return true;
}

void late_pop(reorder_state& r) {
  reorder_held* heap = r.late;
  const reorder_held last = heap[--r.late_count];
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

}  // namespace

int64_t reorder_time(const record_date& t) {
  return ((day_number(t.year, t.month, t.day) * 24 + t.hour) * 60 + t.minute) * 60 + t.second;
}

bool reorder_start(long window) {
  reorder_stop();
  if (window <= 0) return false;
  std::unique_ptr<reorder_memory> m(new (std::nothrow) reorder_memory);
  if (!m) return false;
  m->free_slots.reset(new (std::nothrow) parsed_line*[reorder_max_lines]);
  m->ring.reset(new (std::nothrow) reorder_held[reorder_max_lines]);
  m->late.reset(new (std::nothrow) reorder_held[reorder_max_lines]);
  if (!m->free_slots || !m->ring || !m->late) return false;
  reorder_state& r = m->state;
  r.window = window;
  r.free_slots = m->free_slots.get();
  r.ring = m->ring.get();
  r.late = m->late.get();
  if (!grow(*m)) return false;
  memory = m.release();
  reorder_now = &memory->state;
  return true;
}

void reorder_stop() {
  delete memory;
  memory = nullptr;
  reorder_now = nullptr;
}

parsed_line* reorder_slot_slow() {
  reorder_state& r = memory->state;
  if (r.ring_count + r.late_count == static_cast<size_t>(reorder_max_lines)) {
    memory->reached_cap = true;
    return nullptr;
  }
  // Every slot made holds a line; without memory for more, the oldest goes on.
  if (r.free_count == 0 && !grow(*memory)) return nullptr;
  return r.free_slots[r.free_count - 1];
}

void reorder_hold_late(const reorder_held& h) {
  reorder_state& r = memory->state;
  reorder_held* heap = r.late;
  size_t at = r.late_count++;
  while (at > 0) {
    const size_t parent = (at - 1) / 2;
    if (!earlier(h, heap[parent])) break;
    heap[at] = heap[parent];
    at = parent;
  }
  heap[at] = h;
}

parsed_line* reorder_oldest() {
  reorder_state& r = memory->state;
  const bool from_ring =
      r.ring_count > 0 && (r.late_count == 0 || !earlier(r.late[0], r.ring[r.ring_first]));
  parsed_line* line;
  if (from_ring) {
    line = r.ring[r.ring_first].line;
    r.ring_first = (r.ring_first + 1) & ring_mask;
    --r.ring_count;
  } else if (r.late_count > 0) {
    line = r.late[0].line;
    late_pop(r);
  } else {
    return nullptr;
  }
  r.free_slots[r.free_count++] = line;
  if (r.ring_count + r.late_count == 0) r.newest = INT64_MIN;
  return line;
}

bool reorder_cap_news() {
  if (memory == nullptr || !memory->reached_cap || memory->cap_told) return false;
  memory->cap_told = true;
  return true;
}
