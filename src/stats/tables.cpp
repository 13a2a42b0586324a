// The five node tables: 2048 chains per table for the walk order, a private
// open-addressing index for the lookups, and a per-table arena that holds every record
// together with its name. An add hashes its name once and allocates only when it
// creates an entry; releasing a table hands its arena blocks back (one is kept for the
// next use). Nothing here throws: a failed allocation is a result of 1.
#include "stats/tables.h"

#include <cstdlib>
#include <cstring>

#include "driver/console.h"
#include "driver/settings.h"
#include "lang/catalogue.h"
#include "stats/nlist.h"

hnode_table site_table;
hnode_table day_site_table;
unode_table url_table;
rnode_table ref_table;
anode_table agent_table;

// ---------------------------------------------------------------------------------
// Arena: records and names are carved from large blocks and freed block by block.

struct arena_block {
  arena_block* next;  // older block
  size_t size;        // usable bytes after the header
  size_t used;
};

constexpr size_t arena_first_block = 64 * 1024;
constexpr size_t arena_max_block = 1024 * 1024;
constexpr size_t arena_align = 16;
constexpr size_t arena_header = (sizeof(arena_block) + arena_align - 1) & ~(arena_align - 1);

static char* block_data(arena_block* block) {
  return reinterpret_cast<char*>(block) + arena_header;
}

// bytes of storage aligned for any record; nullptr when memory is exhausted.
static void* arena_alloc(node_index& index, size_t bytes) {
  bytes = (bytes + alignof(double) - 1) & ~(alignof(double) - 1);
  arena_block* block = index.arena;
  if (block == nullptr || block->size - block->used < bytes) {
    size_t size = block == nullptr ? arena_first_block : block->size * 2;
    if (size > arena_max_block) size = arena_max_block;
    if (size < bytes) size = bytes;
    arena_block* fresh = static_cast<arena_block*>(std::malloc(arena_header + size));
    if (fresh == nullptr) return nullptr;
    fresh->next = block;
    fresh->size = size;
    fresh->used = 0;
    index.arena = fresh;
    block = fresh;
  }
  void* p = block_data(block) + block->used;
  block->used += bytes;
  return p;
}

// Frees every block but the newest, which is emptied for reuse.
static void arena_release(node_index& index) {
  arena_block* keep = index.arena;
  if (keep == nullptr) return;
  arena_block* block = keep->next;
  while (block != nullptr) {
    arena_block* older = block->next;
    std::free(block);
    block = older;
  }
  keep->next = nullptr;
  keep->used = 0;
}

// ---------------------------------------------------------------------------------
// Hashing.

// The chain hash of at most limit bytes of name (signed bytes, h = h*31 + c) and
// their count; cut tells whether the name went on. The length comes first, so that
// the hash can take four bytes per step: one multiply by 31^4 on the dependency
// chain instead of four by 31 (the same value modulo 2^32).
static uint32_t measure_name(const char* name, size_t limit, size_t& length, bool& cut) {
  const size_t n = strnlen(name, limit + 1);
  cut = n > limit;
  length = cut ? limit : n;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(name);
  auto at = [p](size_t i) {
    return static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(p[i])));
  };
  uint32_t h = 0;
  size_t i = 0;
  for (; i + 4 <= length; i += 4) {
    h = h * (31u * 31u * 31u * 31u) +
        (at(i) * (31u * 31u * 31u) + at(i + 1) * (31u * 31u) + at(i + 2) * 31u + at(i + 3));
  }
  for (; i < length; ++i) h = h * 31u + at(i);
  return h;
}

int name_hash(const char* name) {
  uint32_t h = 0;
  for (const char* p = name; *p != '\0'; ++p) {
    h = h * 31u + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*p)));
  }
  return static_cast<int>(h & (hash_buckets - 1));
}

static int bucket_of(uint32_t hash) { return static_cast<int>(hash & (hash_buckets - 1)); }

// Spreads the chain hash over the index slots (its low bits alone cluster badly).
static size_t slot_of(uint32_t hash, size_t mask) {
  uint32_t h = hash;
  h ^= h >> 16;
  h *= 0x85ebca6bu;
  h ^= h >> 13;
  h *= 0xc2b2ae35u;
  h ^= h >> 16;
  return static_cast<size_t>(h) & mask;
}

// ---------------------------------------------------------------------------------
// What differs between the record kinds.

template <typename Node>
struct node_kind;

template <>
struct node_kind<hnode> {
  static constexpr size_t limit = hnode_name_limit;
  static void warn_cut() { console_error("[new_hnode] %s\n", msg_trunc_string); }
  static const nlist* hide_list() { return hide_site_list; }
  static void zero(hnode* n) {
    n->count = 0;
    n->files = 0;
    n->bytes = 0;
  }
};

template <>
struct node_kind<unode> {
  static constexpr size_t limit = unode_name_limit;
  static void warn_cut() { console_error("[new_unode] %s\n", msg_trunc_string); }
  static const nlist* hide_list() { return hide_url_list; }
  static void zero(unode* n) {
    n->count = 0;
    n->bytes = 0;
  }
};

template <>
struct node_kind<rnode> {
  static constexpr size_t limit = rnode_name_limit;
  static void warn_cut() { console_error("[new_rnode] %s\n", msg_trunc_string); }
  static const nlist* hide_list() { return hide_ref_list; }
  static void zero(rnode* n) { n->count = 0; }
};

template <>
struct node_kind<anode> {
  static constexpr size_t limit = anode_name_limit;
  static void warn_cut() { console_error("[new_anode] %s\n", msg_trunc_string); }
  static const nlist* hide_list() { return hide_agent_list; }
  static void zero(anode* n) { n->count = 0; }
};

// ---------------------------------------------------------------------------------
// Records.

// A record with the first length bytes of name, flag 0, zero counts, unlinked; the
// name lives right behind the record in the same arena piece.
template <typename Node>
static Node* create_record(node_table<Node>& table, const char* name, size_t length,
                           bool cut) {
  void* piece = arena_alloc(table.index, sizeof(Node) + length + 1);
  if (piece == nullptr) return nullptr;
  Node* node = static_cast<Node*>(piece);
  char* text = static_cast<char*>(piece) + sizeof(Node);
  std::memcpy(text, name, length);
  text[length] = '\0';
  node->name = text;
  node->flag = flag_plain;
  node_kind<Node>::zero(node);
  node->next = nullptr;
  if (cut) node_kind<Node>::warn_cut();
  return node;
}

template <typename Node>
static Node* new_node(const char* name, node_table<Node>& table) {
  size_t length;
  bool cut;
  measure_name(name, node_kind<Node>::limit, length, cut);
  return create_record(table, name, length, cut);
}

hnode* new_hnode(const char* name, hnode_table& table) { return new_node(name, table); }
unode* new_unode(const char* name, unode_table& table) { return new_node(name, table); }
rnode* new_rnode(const char* name, rnode_table& table) { return new_node(name, table); }
anode* new_anode(const char* name, anode_table& table) { return new_node(name, table); }

// ---------------------------------------------------------------------------------
// Index: slots hold records; the key is (hash, group or not, name).

constexpr size_t index_first_capacity = 1024;

static bool is_group(int flag) { return flag == flag_group; }

template <typename Node>
static bool same_entry(const Node* node, bool group, const char* name, size_t length) {
  return is_group(node->flag) == group &&
         std::memcmp(node->name, name, length) == 0 && node->name[length] == '\0';
}

// Grows the slot array so that one more entry keeps the load under 5/8.
template <typename Node>
static bool index_reserve(node_index& index) {
  if ((index.used + 1) * 8 <= index.capacity * 5) return true;
  size_t capacity = index.capacity == 0 ? index_first_capacity : index.capacity * 2;
  index_slot* slots = static_cast<index_slot*>(std::calloc(capacity, sizeof(index_slot)));
  if (slots == nullptr) return false;
  size_t mask = capacity - 1;
  for (size_t i = 0; i < index.capacity; ++i) {
    const index_slot& entry = index.slots[i];
    if (entry.node == nullptr) continue;
    size_t s = slot_of(entry.hash, mask);
    while (slots[s].node != nullptr) s = (s + 1) & mask;
    slots[s] = entry;
  }
  std::free(index.slots);
  index.slots = slots;
  index.capacity = capacity;
  return true;
}

static void index_release(node_index& index) {
  // A small slot array is kept for the next use; a large one goes back.
  if (index.capacity > index_first_capacity) {
    std::free(index.slots);
    index.slots = nullptr;
    index.capacity = 0;
  } else if (index.slots != nullptr) {
    std::memset(index.slots, 0, index.capacity * sizeof(index_slot));
  }
  index.used = 0;
}

// The entry of name (cut to the kind's limit) and flag class, created at the head of
// its chain when there is none yet; nullptr when it cannot be created.
template <typename Node>
static Node* find_or_create(node_table<Node>& table, const char* name, int flag,
                            bool& created) {
  created = false;
  size_t length;
  bool cut;
  uint32_t hash = measure_name(name, node_kind<Node>::limit, length, cut);
  bool group = is_group(flag);
  node_index& index = table.index;

  size_t s = 0;
  if (index.capacity != 0) {
    size_t mask = index.capacity - 1;
    s = slot_of(hash, mask);
    while (index.slots[s].node != nullptr) {
      if (index.slots[s].hash == hash) {
        Node* node = static_cast<Node*>(index.slots[s].node);
        if (same_entry(node, group, name, length)) return node;
      }
      s = (s + 1) & mask;
    }
  }

  if ((index.used + 1) * 8 > index.capacity * 5) {
    if (!index_reserve<Node>(index)) return nullptr;
    size_t mask = index.capacity - 1;
    s = slot_of(hash, mask);
    while (index.slots[s].node != nullptr) s = (s + 1) & mask;
  }

  Node* node = create_record(table, name, length, cut);
  if (node == nullptr) return nullptr;
  node->flag = flag;
  int b = bucket_of(hash);
  node->next = table.bucket[b];
  table.bucket[b] = node;
  index.slots[s] = {node, hash};
  ++index.used;
  created = true;
  return node;
}

void hnode_prefetch(const char* name, const hnode_table& table) {
  const node_index& index = table.index;
  if (index.capacity == 0) return;
  size_t length;
  bool cut;
  const uint32_t hash = measure_name(name, hnode_name_limit, length, cut);
  __builtin_prefetch(&index.slots[slot_of(hash, index.capacity - 1)]);
}

// A new entry that is not a group entry is counted, and hidden when its name
// matches the Hide list of its kind.
template <typename Node>
static void count_new_entry(Node* node, uint32_t& counter) {
  if (is_group(node->flag)) return;
  ++counter;
  if (nlist_find(node_kind<Node>::hide_list(), node->name) != nullptr) node->flag = flag_hidden;
}

// ---------------------------------------------------------------------------------
// Add operations.

int hnode_add(const char* name, int flag, uint32_t count, uint32_t files, double bytes,
              uint32_t& counter, hnode_table& table) {
  if (name == nullptr) return 0;
  bool created;
  hnode* node = find_or_create(table, name, flag, created);
  if (node == nullptr) return 1;
  node->count += count;
  node->files += files;
  node->bytes += bytes;
  if (created) count_new_entry(node, counter);
  return 0;
}

int unode_add(const char* name, int flag, uint32_t count, double bytes, uint32_t& counter,
              unode_table& table) {
  if (name == nullptr || name[0] == '-') return 0;
  bool created;
  unode* node = find_or_create(table, name, flag, created);
  if (node == nullptr) return 1;
  node->count += count;
  node->bytes += bytes;
  if (created) count_new_entry(node, counter);
  return 0;
}

int rnode_add(char* name, int flag, uint32_t count, uint32_t& counter, rnode_table& table) {
  if (name == nullptr) return 0;
  if (name[0] == '-') std::memcpy(name, "- (Direct Request)", sizeof "- (Direct Request)");
  bool created;
  rnode* node = find_or_create(table, name, flag, created);
  if (node == nullptr) return 1;
  node->count += count;
  if (created) count_new_entry(node, counter);
  return 0;
}

int anode_add(const char* name, int flag, uint32_t count, uint32_t& counter,
              anode_table& table) {
  if (name == nullptr || name[0] == '-') return 0;
  bool created;
  anode* node = find_or_create(table, name, flag, created);
  if (node == nullptr) return 1;
  node->count += count;
  if (created) count_new_entry(node, counter);
  return 0;
}

// ---------------------------------------------------------------------------------
// Release: the records go with their arena, so emptying the chains is all that is
// left to do per bucket.

template <typename Node>
static void table_free(node_table<Node>& table) {
  for (int b = 0; b < hash_buckets; ++b) table.bucket[b] = nullptr;
  index_release(table.index);
  arena_release(table.index);
}

void hnode_table_free(hnode_table& table) { table_free(table); }
void unode_table_free(unode_table& table) { table_free(table); }
void rnode_table_free(rnode_table& table) { table_free(table); }
void anode_table_free(anode_table& table) { table_free(table); }
