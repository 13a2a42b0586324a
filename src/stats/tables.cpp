// The five node tables: 2048 chains per table for the walk order, a private
// open-addressing index for the lookups, and a per-table arena that holds every record
// together with its name. An add hashes its name once (or not at all when the caller
// brings a key) and allocates only when it creates an entry. A release keeps the index
// and the arena blocks of the fill it ends for the next fill: the day table is emptied
// every day and the month tables every month, and regrowing them each time cost page
// faults, rehashes and memory that the allocator did not hand out again. Nothing here
// throws: a failed allocation is a result of 1.
#include "stats/tables.h"

#include <sys/mman.h>

#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/console.h"
#include "base/settings.h"
#include "lang/catalogue.h"
#include "base/nlist.h"

hnode_table site_table;
hnode_table day_site_table;
unode_table url_table;
rnode_table ref_table;
anode_table agent_table;

// ---------------------------------------------------------------------------------
// Large pieces: the index slot arrays and the arena blocks. A piece of whole huge pages
// is mapped on its own, aligned and advised for huge pages: lookups in a big index land
// anywhere in it, and with small pages nearly every one of them also misses the TLB.
// Smaller pieces come from malloc.

constexpr size_t huge_page = 2 * 1024 * 1024;

static bool mapped_size(size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  return bytes >= huge_page && bytes % huge_page == 0;
#else
  (void)bytes;
  return false;
#endif
}

// bytes of storage, zero-filled when zero is set (mapped pieces always are); nullptr
// when memory is exhausted.
static void* piece_alloc(size_t bytes, bool zero) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  if (mapped_size(bytes)) {
    const size_t span = bytes + huge_page;
    void* raw = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    const uintptr_t base = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t start = (base + huge_page - 1) & ~static_cast<uintptr_t>(huge_page - 1);
    const size_t head = start - base;
    if (head != 0) munmap(raw, head);
    const size_t tail = span - head - bytes;
    if (tail != 0) munmap(reinterpret_cast<char*>(start) + bytes, tail);
    madvise(reinterpret_cast<void*>(start), bytes, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(start);
  }
#endif
  return zero ? std::calloc(1, bytes) : std::malloc(bytes);
}

// Pages of a mapped piece are zeroed by the kernel when first written. For the pieces
// a table is going to need next (the arena block after the current one, the slot array
// of the next growth), a background thread has them faulted in ahead of time, so the
// main thread does not wait for the zeroing. Faulting in never changes what a page
// holds, so it is harmless whatever the main thread does with the piece meanwhile; a
// request that cannot be taken (no thread, queue full) is simply dropped.
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

namespace {

struct warm_request {
  void* start;
  size_t bytes;
};

struct page_warmer {
  std::mutex lock;
  std::condition_variable wake;
  warm_request queue[16];
  unsigned head = 0, tail = 0;  // tail - head requests are waiting
  bool started = false, failed = false;
};

page_warmer& warmer() {
  static page_warmer* w = new page_warmer;  // never destroyed: its thread outlives main
  return *w;
}

void warm_loop(page_warmer& w) {
  for (;;) {
    warm_request r;
    {
      std::unique_lock<std::mutex> hold(w.lock);
      w.wake.wait(hold, [&] { return w.head != w.tail; });
      r = w.queue[w.head++ % 16];
    }
    ::madvise(r.start, r.bytes, MADV_POPULATE_WRITE);
  }
}

}  // namespace

static void warm_async(void* start, size_t bytes) {
  if (start == nullptr || !mapped_size(bytes)) return;
  page_warmer& w = warmer();
  {
    std::lock_guard<std::mutex> hold(w.lock);
    if (w.failed) return;
    if (!w.started) {
      try {
        std::thread(warm_loop, std::ref(w)).detach();
        w.started = true;
      } catch (const std::exception&) {
        w.failed = true;
        return;
      }
    }
    if (w.tail - w.head >= 16) return;
    w.queue[w.tail++ % 16] = {start, bytes};
  }
  w.wake.notify_one();
}

static void piece_free(void* p, size_t bytes) {
  if (p == nullptr) return;
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  if (mapped_size(bytes)) {
    munmap(p, bytes);
    return;
  }
#endif
  (void)bytes;
  std::free(p);
}

// ---------------------------------------------------------------------------------
// Arena: records and names are carved from large blocks. A release turns the blocks of
// the fill it ends into spares, which the next fill takes (smallest first, so it grows
// through the same sizes) before it allocates; spares the next fill did not need are
// freed at its release.

struct arena_block {
  arena_block* next;  // older block (spares: the next larger one)
  size_t size;        // bytes of the piece, header included
  size_t used;        // bytes handed out after the header
};

constexpr size_t arena_first_block = 64 * 1024;
constexpr size_t arena_max_block = huge_page;
constexpr size_t arena_align = 16;
constexpr size_t arena_header = (sizeof(arena_block) + arena_align - 1) & ~(arena_align - 1);

static char* block_data(arena_block* block) {
  return reinterpret_cast<char*>(block) + arena_header;
}

static size_t block_room(const arena_block* block) {
  return block->size - arena_header - block->used;
}

static void free_blocks(arena_block* block) {
  while (block != nullptr) {
    arena_block* next = block->next;
    piece_free(block, block->size);
    block = next;
  }
}

// A block with room for bytes: the first spare that has it, else a new one twice the
// size of the block being filled (at most arena_max_block unless bytes needs more).
static arena_block* next_block(node_index& index, size_t bytes) {
  while (index.spare != nullptr) {
    arena_block* spare = index.spare;
    index.spare = spare->next;
    spare->used = 0;
    if (block_room(spare) >= bytes) return spare;
    piece_free(spare, spare->size);
  }
  size_t size = index.arena == nullptr ? arena_first_block : index.arena->size * 2;
  if (size > arena_max_block) size = arena_max_block;
  if (size < arena_header + bytes) size = arena_header + bytes;
  arena_block* fresh = nullptr;
  if (index.ahead != nullptr && index.ahead->size == size) {
    fresh = index.ahead;
    index.ahead = nullptr;
  } else {
    fresh = static_cast<arena_block*>(piece_alloc(size, false));
    if (fresh == nullptr) return nullptr;
  }
  fresh->size = size;
  fresh->used = 0;
  // Blocks of the largest size follow one another: make the next one ready now.
  if (size == arena_max_block && index.ahead == nullptr) {
    index.ahead = static_cast<arena_block*>(piece_alloc(size, false));
    if (index.ahead != nullptr) {
      index.ahead->size = size;
      warm_async(index.ahead, size);
    }
  }
  return fresh;
}

// bytes of storage aligned for any record; nullptr when memory is exhausted.
static void* arena_alloc(node_index& index, size_t bytes) {
  bytes = (bytes + alignof(double) - 1) & ~(alignof(double) - 1);
  arena_block* block = index.arena;
  if (block == nullptr || block_room(block) < bytes) {
    arena_block* fresh = next_block(index, bytes);
    if (fresh == nullptr) return nullptr;
    fresh->next = block;
    index.arena = fresh;
    block = fresh;
  }
  void* p = block_data(block) + block->used;
  block->used += bytes;
  return p;
}

// Ends a fill: the spares it left unused go back, its own blocks become the spares,
// the oldest (smallest) first.
static void arena_release(node_index& index) {
  free_blocks(index.spare);
  index.spare = nullptr;
  arena_block* block = index.arena;
  while (block != nullptr) {
    arena_block* older = block->next;
    block->used = 0;
    block->next = index.spare;
    index.spare = block;
    block = older;
  }
  index.arena = nullptr;
}

// ---------------------------------------------------------------------------------
// Hashing.

// The chain hash of at most limit bytes of name (signed bytes, h = h*31 + c) and
// their count; cut tells whether the name went on. The length comes first, so that
// the hash can take four bytes per step: one multiply by 31^4 on the dependency
// chain instead of four by 31 (the same value modulo 2^32).
static inline uint32_t measure_name(const char* name, size_t limit, size_t& length,
                                    bool& cut) {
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

template <size_t limit>
static inline name_key key_of(const char* name) {
  if (name == nullptr) return {0, 0, false};
  size_t length;
  bool cut;
  const uint32_t hash = measure_name(name, limit, length, cut);
  return {hash, static_cast<uint32_t>(length), cut};
}

// What a referrer beginning with "-" is stored as, and its key.
constexpr char direct_request[] = "- (Direct Request)";

constexpr uint32_t literal_hash(const char* text) {
  uint32_t h = 0;
  for (; *text != '\0'; ++text) {
    h = h * 31u + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*text)));
  }
  return h;
}

constexpr name_key direct_request_key = {literal_hash(direct_request),
                                         sizeof direct_request - 1, false};

name_key hnode_key(const char* name) { return key_of<hnode_name_limit>(name); }
name_key unode_key(const char* name) { return key_of<unode_name_limit>(name); }
name_key anode_key(const char* name) { return key_of<anode_name_limit>(name); }

name_key rnode_key(const char* name) {
  if (name != nullptr && name[0] == '-') return direct_request_key;
  return key_of<rnode_name_limit>(name);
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

// The capacity a fill of entries grows to from an empty index: the load stays under 5/8.
static size_t capacity_for(size_t entries) {
  size_t capacity = index_first_capacity;
  while (entries * 8 > capacity * 5) capacity *= 2;
  return capacity;
}

// Grows the slot array so that one more entry keeps the load under 5/8.
static bool index_reserve(node_index& index) {
  if ((index.used + 1) * 8 <= index.capacity * 5) return true;
  size_t capacity = index.capacity == 0 ? index_first_capacity : index.capacity * 2;
  index_slot* slots = index.next_slots;
  index.next_slots = nullptr;
  if (slots == nullptr) {
    slots = static_cast<index_slot*>(piece_alloc(capacity * sizeof(index_slot), true));
    if (slots == nullptr) return false;
  }
  size_t mask = capacity - 1;
  for (size_t i = 0; i < index.capacity; ++i) {
    const index_slot& entry = index.slots[i];
    if (entry.node == nullptr) continue;
    size_t s = slot_of(entry.hash, mask);
    while (slots[s].node != nullptr) s = (s + 1) & mask;
    slots[s] = entry;
  }
  piece_free(index.slots, index.capacity * sizeof(index_slot));
  index.slots = slots;
  index.capacity = capacity;
  return true;
}

// Empties the index, keeping a slot array of the size its last fill needed: the same
// array cleared when it has that size, else a smaller one.
static void index_release(node_index& index) {
  piece_free(index.next_slots, index.capacity * 2 * sizeof(index_slot));
  index.next_slots = nullptr;
  const size_t capacity = capacity_for(index.used);
  if (index.capacity == capacity) {
    std::memset(index.slots, 0, capacity * sizeof(index_slot));
  } else {
    piece_free(index.slots, index.capacity * sizeof(index_slot));
    index.slots = static_cast<index_slot*>(piece_alloc(capacity * sizeof(index_slot), true));
    index.capacity = index.slots != nullptr ? capacity : 0;
  }
  index.used = 0;
}

// The entry of a name whose first length bytes (of the kind's limit) hash to hash, of
// flag's class, created at the head of its chain when there is none yet; nullptr when
// it cannot be created.
template <typename Node>
static Node* find_or_create(node_table<Node>& table, const char* name, uint32_t hash,
                            size_t length, bool cut, int flag, bool& created) {
  created = false;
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

  // Shortly before the next growth (at 9/16 of the capacity, growth is at 10/16), a
  // large slot array for it is made ready.
  if (index.next_slots == nullptr && (index.used + 1) * 16 > index.capacity * 9 &&
      mapped_size(index.capacity * 2 * sizeof(index_slot))) {
    index.next_slots =
        static_cast<index_slot*>(piece_alloc(index.capacity * 2 * sizeof(index_slot), true));
    warm_async(index.next_slots, index.capacity * 2 * sizeof(index_slot));
  }

  if ((index.used + 1) * 8 > index.capacity * 5) {
    if (!index_reserve(index)) return nullptr;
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

static void prefetch_slot(uint32_t hash, const node_index& index) {
  if (index.capacity == 0) return;
  __builtin_prefetch(&index.slots[slot_of(hash, index.capacity - 1)]);
}

void hnode_prefetch(const char* name, const hnode_table& table) {
  prefetch_slot(hnode_key(name).hash, table.index);
}

void hnode_prefetch(const char*, const name_key& key, const hnode_table& table) {
  prefetch_slot(key.hash, table.index);
}

// A new entry that is not a group entry is counted, and hidden when its name
// matches the Hide list of its kind.
template <typename Node>
static void count_new_entry(Node* node, uint32_t& counter) {
  if (is_group(node->flag)) return;
  ++counter;
  const nlist* hide = node_kind<Node>::hide_list();
  if (hide != nullptr && nlist_find(hide, node->name) != nullptr) node->flag = flag_hidden;
}

// ---------------------------------------------------------------------------------
// Add operations. The plain and the keyed ones share one body each, which both inline.

static inline int add_site(const char* name, const name_key& key, int flag, uint32_t count,
                           uint32_t files, double bytes, uint32_t& counter, hnode_table& table) {
  bool created;
  hnode* node = find_or_create(table, name, key.hash, key.length, key.cut, flag, created);
  if (node == nullptr) return 1;
  node->count += count;
  node->files += files;
  node->bytes += bytes;
  if (created) count_new_entry(node, counter);
  return 0;
}

static inline int add_url(const char* name, const name_key& key, int flag, uint32_t count,
                          double bytes, uint32_t& counter, unode_table& table) {
  bool created;
  unode* node = find_or_create(table, name, key.hash, key.length, key.cut, flag, created);
  if (node == nullptr) return 1;
  node->count += count;
  node->bytes += bytes;
  if (created) count_new_entry(node, counter);
  return 0;
}

// A referrer beginning with "-" is rewritten first; the rewritten name has a key of its
// own, whatever key came with the old one.
static inline int add_ref(char* name, const name_key& key, int flag, uint32_t count,
                          uint32_t& counter, rnode_table& table) {
  const name_key* k = &key;
  if (name[0] == '-') {
    std::memcpy(name, direct_request, sizeof direct_request);
    k = &direct_request_key;
  }
  bool created;
  rnode* node = find_or_create(table, name, k->hash, k->length, k->cut, flag, created);
  if (node == nullptr) return 1;
  node->count += count;
  if (created) count_new_entry(node, counter);
  return 0;
}

static inline int add_agent(const char* name, const name_key& key, int flag, uint32_t count,
                            uint32_t& counter, anode_table& table) {
  bool created;
  anode* node = find_or_create(table, name, key.hash, key.length, key.cut, flag, created);
  if (node == nullptr) return 1;
  node->count += count;
  if (created) count_new_entry(node, counter);
  return 0;
}

int hnode_add(const char* name, const name_key& key, int flag, uint32_t count, uint32_t files,
              double bytes, uint32_t& counter, hnode_table& table) {
  if (name == nullptr) return 0;
  return add_site(name, key, flag, count, files, bytes, counter, table);
}

int unode_add(const char* name, const name_key& key, int flag, uint32_t count, double bytes,
              uint32_t& counter, unode_table& table) {
  if (name == nullptr || name[0] == '-') return 0;
  return add_url(name, key, flag, count, bytes, counter, table);
}

int rnode_add(char* name, const name_key& key, int flag, uint32_t count, uint32_t& counter,
              rnode_table& table) {
  if (name == nullptr) return 0;
  return add_ref(name, key, flag, count, counter, table);
}

int anode_add(const char* name, const name_key& key, int flag, uint32_t count,
              uint32_t& counter, anode_table& table) {
  if (name == nullptr || name[0] == '-') return 0;
  return add_agent(name, key, flag, count, counter, table);
}

int hnode_add(const char* name, int flag, uint32_t count, uint32_t files, double bytes,
              uint32_t& counter, hnode_table& table) {
  if (name == nullptr) return 0;
  return add_site(name, key_of<hnode_name_limit>(name), flag, count, files, bytes, counter,
                  table);
}

int unode_add(const char* name, int flag, uint32_t count, double bytes, uint32_t& counter,
              unode_table& table) {
  if (name == nullptr || name[0] == '-') return 0;
  return add_url(name, key_of<unode_name_limit>(name), flag, count, bytes, counter, table);
}

int rnode_add(char* name, int flag, uint32_t count, uint32_t& counter, rnode_table& table) {
  if (name == nullptr) return 0;
  // A "-" referrer is not measured: it is stored under its rewritten name.
  const name_key key = name[0] == '-' ? direct_request_key : key_of<rnode_name_limit>(name);
  return add_ref(name, key, flag, count, counter, table);
}

int anode_add(const char* name, int flag, uint32_t count, uint32_t& counter,
              anode_table& table) {
  if (name == nullptr || name[0] == '-') return 0;
  return add_agent(name, key_of<anode_name_limit>(name), flag, count, counter, table);
}

// ---------------------------------------------------------------------------------
// Release: the records go with their arena, so emptying the chains is all that is
// left to do per bucket.

template <typename Node>
static void table_free(node_table<Node>& table) {
  node_index& index = table.index;
  if (index.used == 0 && index.arena == nullptr) return;  // empty: keep what it holds
  for (int b = 0; b < hash_buckets; ++b) table.bucket[b] = nullptr;
  index_release(index);
  arena_release(index);
}

void hnode_table_free(hnode_table& table) { table_free(table); }
void unode_table_free(unode_table& table) { table_free(table); }
void rnode_table_free(rnode_table& table) { table_free(table); }
void anode_table_free(anode_table& table) { table_free(table); }

void empty_all_tables() {
  hnode_table_free(day_site_table);
  unode_table_free(url_table);
  hnode_table_free(site_table);
  rnode_table_free(ref_table);
  anode_table_free(agent_table);
}
