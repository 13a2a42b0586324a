// The agent classes: an open-addressing table of whole-agent hashes (16 bytes an entry,
// grown by doubling up to a bound) in front of the robot and browser lists, and the
// rows the classes count into, found by name through small maps.
#include "stats/agent_kinds.h"

#include <cstring>
#include <new>
#include <string>
#include <unordered_map>

bool robots_apart = false;
bool browsers_counted = false;

std::vector<robot_row> robot_rows;
std::vector<family_row> browser_rows;
std::vector<family_row> system_rows;

namespace {

// The most distinct agents kept (a table of 8 Mi entries of 24 bytes at most); later ones are classified each time.
constexpr size_t cache_limit = size_t{1} << 22;

// robot_pattern is a pattern number, turned into a row later by robot_row_of_pattern, while
// browser and system are already indexes into browser_rows and system_rows. They stay valid only
// as long as those rows keep their places.
struct cache_entry {
  uint64_t hash = 0;  // 0: free (a text whose hash is 0 is kept as 1)
  int32_t robot_pattern = -1;
  int32_t browser = -1;
  int32_t system = -1;
};

// The slot count is zero or a power of two, so a mask can replace the modulo. At most half the
// slots are taken, which guarantees that each probe meets a free one and ends.
struct agent_cache {
  std::vector<cache_entry> slots;
  size_t count = 0;
};

agent_cache cache;
std::vector<int> pattern_rows;  // robot pattern number to its row, -1 none yet
std::unordered_map<std::string, int> robot_names, browser_names, system_names;

// A name copied and cut to its field; control characters become blanks, so that a
// name stays one line of the state file.
void copy_cut(char* to, size_t size, std::string_view text) {
  // One byte is kept for the terminator, so size must be at least 1: with size 4, "Mozilla"
  // becomes "Moz".
  const size_t n = text.size() < size - 1 ? text.size() : size - 1;
  for (size_t i = 0; i < n; ++i) {
    // Without the unsigned type, bytes from 0x80 up could be negative, compare below 0x20 and turn
    // into blanks.
    const unsigned char c = static_cast<unsigned char>(text[i]);
    to[i] = c < 0x20 || c == 0x7f ? ' ' : static_cast<char>(c);
  }
  to[n] = '\0';
}

// Returns an index rather than a pointer, because push_back may move the rows. Rows are only
// appended here, so an index once given out keeps its meaning until reset_agent_kinds.
template <typename Row>
int row_named(std::vector<Row>& rows, std::unordered_map<std::string, int>& names,
              std::string_view name, Row&& fresh) {
  try {
    const auto found = names.find(std::string(name));
    if (found != names.end()) return found->second;
    rows.push_back(fresh);
    const int row = static_cast<int>(rows.size() - 1);
    names.emplace(std::string(name), row);
    return row;
  } catch (const std::bad_alloc&) {
    return -1;
  }
}

// The browser and system rows are made here as a side effect, even before anything is counted in
// them; for a robot only the pattern number is found.
agent_kind classify(std::string_view whole) {
  agent_kind k;
  k.robot = robots_apart ? robot_match(whole) : -1;
  if (browsers_counted) {
    char browser[family_size];
    char system[family_size];
    browser_families(whole, browser, system);
    k.browser = browser_row_named(browser);
    k.system = system_row_named(system);
  }
  return k;
}

// Sizes go 1024, 2048, 4096 and so on. Each entry is placed anew because its slot depends on the
// mask: hash 1500 starts at slot 476 of 1024 but at slot 1500 of 2048. When memory runs out the
// old table is left untouched.
bool grow_cache() {
  const size_t size = cache.slots.empty() ? 1024 : cache.slots.size() * 2;
  std::vector<cache_entry> grown;
  try {
    grown.resize(size);
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (const cache_entry& e : cache.slots) {
    if (e.hash == 0) continue;
    size_t i = static_cast<size_t>(e.hash) & (size - 1);
    while (grown[i].hash != 0) i = (i + 1) & (size - 1);
    grown[i] = e;
  }
  cache.slots.swap(grown);
  return true;
}

}  // namespace

// The hash alone identifies an agent; the text is read only when the hash is not found. Hash 0
// becomes 1 because 0 marks a free slot.
agent_kind agent_kind_of(uint64_t hash, std::string_view whole) {
  if (hash == 0) hash = 1;
  if (!cache.slots.empty()) {
    const size_t mask = cache.slots.size() - 1;
    for (size_t i = static_cast<size_t>(hash) & mask; cache.slots[i].hash != 0; i = (i + 1) & mask) {
      const cache_entry& e = cache.slots[i];
      if (e.hash == hash) return agent_kind{e.robot_pattern, e.browser, e.system};
    }
  }
  const agent_kind k = classify(whole);
  if (cache.count >= cache_limit) return k;
  // Keeps the table at most half full: the 512th entry still fits in 1024 slots, the 513th doubles
  // them first. If growing fails, the answer is still right, just not kept.
  if ((cache.count + 1) * 2 > cache.slots.size() && !grow_cache()) return k;
  // Taken afresh, since grow_cache may have changed the number of slots.
  const size_t mask = cache.slots.size() - 1;
  size_t i = static_cast<size_t>(hash) & mask;
  while (cache.slots[i].hash != 0) i = (i + 1) & mask;
  cache_entry& e = cache.slots[i];
  e.hash = hash;
  e.robot_pattern = k.robot;
  e.browser = k.browser;
  e.system = k.system;
  ++cache.count;
  return k;
}

// A pattern gets its row at the first request and remembers it in pattern_rows. A row that could
// not be made stays -1 there, so the next call tries again.
int robot_row_of_pattern(int pattern) {
  if (pattern < 0 || pattern >= robot_pattern_count()) return -1;
  if (pattern_rows.size() < static_cast<size_t>(robot_pattern_count())) {
    try {
      pattern_rows.resize(static_cast<size_t>(robot_pattern_count()), -1);
    } catch (const std::bad_alloc&) {
      return -1;
    }
  }
  int& row = pattern_rows[static_cast<size_t>(pattern)];
  if (row < 0) {
    const robot_pattern& p = robot_pattern_at(pattern);
    row = robot_row_named(p.name, p.kind, p.ai);
  }
  return row;
}

// The lookup uses the name after cutting, so names that differ only past the field's end share a
// row. kind and ai count only for a new row; an existing one keeps its own.
int robot_row_named(std::string_view name, std::string_view kind, bool ai) {
  robot_row fresh;
  copy_cut(fresh.name, sizeof fresh.name, name);
  copy_cut(fresh.kind, sizeof fresh.kind, kind);
  fresh.ai = ai;
  return row_named(robot_rows, robot_names, fresh.name, std::move(fresh));
}

int browser_row_named(std::string_view name) {
  family_row fresh;
  copy_cut(fresh.name, sizeof fresh.name, name);
  return row_named(browser_rows, browser_names, fresh.name, std::move(fresh));
}

int system_row_named(std::string_view name) {
  family_row fresh;
  copy_cut(fresh.name, sizeof fresh.name, name);
  return row_named(system_rows, system_names, fresh.name, std::move(fresh));
}

// A row of -1 is ignored, so results of the row functions can be passed straight in.
void count_robot(int row, bool page, double bytes, const char (&stamp)[15]) {
  if (row < 0) return;
  robot_row& r = robot_rows[static_cast<size_t>(row)];
  r.hits++;
  if (page) r.pages++;
  r.bytes += bytes;
  // Stamps of 14 digits sort as text in time order: "20240131235959" is below "20240201000000".
  // The empty string is below both, so the first request sets it.
  if (std::strcmp(stamp, r.last) > 0) std::memcpy(r.last, stamp, sizeof r.last);
}

void count_family_visit(const agent_kind& k) {
  if (k.browser >= 0) browser_rows[static_cast<size_t>(k.browser)].visits++;
  if (k.system >= 0) system_rows[static_cast<size_t>(k.system)].visits++;
}

robot_totals robot_month_totals() {
  robot_totals t;
  for (const robot_row& r : robot_rows) {
    // Rows outlive their month, so one without hits must not be counted as a robot of this month.
    if (r.hits == 0) continue;
    t.hits += r.hits;
    t.pages += r.pages;
    t.bytes += r.bytes;
    t.robots++;
  }
  return t;
}

// Only the figures are cleared. The rows must stay in place, because the cache, pattern_rows and
// the name maps hold their indexes.
void clear_agent_rows() {
  for (robot_row& r : robot_rows) {
    r.hits = 0;
    r.pages = 0;
    r.bytes = 0;
    r.last[0] = '\0';
  }
  for (family_row& r : browser_rows) r.hits = r.pages = r.visits = 0;
  for (family_row& r : system_rows) r.hits = r.pages = r.visits = 0;
}

// All of these go together: a cache entry or map left behind would point to rows that no longer
// exist.
void reset_agent_kinds() {
  cache = agent_cache{};
  pattern_rows.clear();
  robot_rows.clear();
  browser_rows.clear();
  system_rows.clear();
  robot_names.clear();
  browser_names.clear();
  system_names.clear();
}
