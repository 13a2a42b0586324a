// Visits, visitors and pages: the visitor table and its counts, and the entry pages.
#include "stats/visits.h"

#include <cstdlib>
#include <cstring>

#include "base/console.h"
#include "base/settings.h"
#include "lang/catalogue.h"

uint64_t total_visitors = 0;
uint64_t total_visits = 0;
uint64_t total_pages = 0;
uint64_t total_entry_pages = 0;
uint64_t day_visitors[31] = {};
uint64_t day_visits[31] = {};
uint64_t day_pages[31] = {};
unode_table entry_table;
visitor_table visitor_slots;

namespace {

constexpr size_t first_capacity = 4096;

inline size_t slot_of(uint64_t key, size_t capacity) {
  // The key is a hash; its high bits are as good as its low ones.
  return static_cast<size_t>(key ^ (key >> 32)) & (capacity - 1);
}

// The slot of key, or the free slot where it would go.
inline visitor_slot& find_slot(visitor_slot* slots, size_t capacity, uint64_t key) {
  size_t i = slot_of(key, capacity);
  while (slots[i].key != 0 && slots[i].key != key) i = (i + 1) & (capacity - 1);
  return slots[i];
}

// Room for one more visitor: the table grows when it would be more than three quarters
// full (four slots share a cache line, so a probe seldom leaves its line); without
// memory for that it fills on to 15/16 of its slots. false when there is no room.
bool make_room(visitor_table& t) {
  if (t.capacity != 0 && (t.used + 1) * 4 <= t.capacity * 3) return true;
  const size_t capacity = t.capacity == 0 ? first_capacity : t.capacity * 2;
  visitor_slot* grown =
      capacity > t.capacity ? static_cast<visitor_slot*>(std::calloc(capacity, sizeof(visitor_slot)))
                            : nullptr;
  if (grown == nullptr) return t.capacity != 0 && (t.used + 1) * 16 <= t.capacity * 15;
  for (size_t i = 0; i < t.capacity; ++i) {
    if (t.slots[i].key != 0) find_slot(grown, capacity, t.slots[i].key) = t.slots[i];
  }
  std::free(t.slots);
  t.slots = grown;
  t.capacity = capacity;
  return true;
}

}  // namespace

uint64_t visitor_key(uint64_t site_hash, uint64_t agent_hash) {
  // A 64-bit finaliser (splitmix64's) over the two hashes, so that a site with many
  // agents, or an agent on many sites, spreads over the table.
  uint64_t z = site_hash ^ (agent_hash + 0x9e3779b97f4a7c15ULL + (site_hash << 6) + (site_hash >> 2));
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  z ^= z >> 31;
  return z == 0 ? 1 : z;
}

uint32_t visit_gap_limit() {
  const int minutes = VisitTimeout < 1 ? 1 : VisitTimeout > 44640 ? 44640 : VisitTimeout;
  return static_cast<uint32_t>(minutes) * 60u;
}

bool visit_request(uint64_t key, int day, uint32_t seconds, uint32_t gap_limit, bool page) {
  visitor_table& t = visitor_slots;
  const int di = day - 1;
  visitor_slot* v = t.capacity != 0 ? &find_slot(t.slots, t.capacity, key) : nullptr;
  bool new_visit;
  if (v != nullptr && v->key == key) {
    if (v->day != day) {
      v->day = static_cast<uint8_t>(day);
      day_visitors[di]++;
    }
    new_visit = seconds > v->last && seconds - v->last > gap_limit;
    if (seconds > v->last) v->last = seconds;
  } else {
    if (!make_room(t)) {
      if (!t.full_reported) console_error("%s\n", msg_no_mem_visitors);
      t.full_reported = true;
      return false;
    }
    v = &find_slot(t.slots, t.capacity, key);
    v->key = key;
    v->last = seconds;
    v->day = static_cast<uint8_t>(day);
    ++t.used;
    total_visitors++;
    day_visitors[di]++;
    new_visit = true;
  }
  if (new_visit) {
    v->paged = 0;
    total_visits++;
    day_visits[di]++;
  }
  if (!page) return false;
  total_pages++;
  day_pages[di]++;
  if (v->paged) return false;
  v->paged = 1;
  return true;
}

void visitor_prefetch(uint64_t key) {
  const visitor_table& t = visitor_slots;
  if (t.capacity != 0) __builtin_prefetch(&t.slots[slot_of(key, t.capacity)]);
}

bool visitor_restore(const visitor_slot& visitor) {
  visitor_table& t = visitor_slots;
  if (visitor.key == 0) return false;
  if (t.capacity != 0 && find_slot(t.slots, t.capacity, visitor.key).key == visitor.key)
    return false;
  if (!make_room(t)) return false;
  find_slot(t.slots, t.capacity, visitor.key) = visitor;
  ++t.used;
  return true;
}

void visits_clear() {
  total_visitors = 0;
  total_visits = 0;
  total_pages = 0;
  total_entry_pages = 0;
  std::memset(day_visitors, 0, sizeof day_visitors);
  std::memset(day_visits, 0, sizeof day_visits);
  std::memset(day_pages, 0, sizeof day_pages);
  visitor_table& t = visitor_slots;
  if (t.used != 0) std::memset(t.slots, 0, t.capacity * sizeof(visitor_slot));
  t.used = 0;
  t.full_reported = false;
  unode_table_empty(entry_table);
}
