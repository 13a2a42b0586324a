// The five node tables: 2048 chains per table for the walk order, a private
// open-addressing index for the lookups (this file: the index, the records and the
// adds), and a per-table arena (stats/arena) that holds every record together with its
// name; large pieces come from base/pieces, the hash from stats/name_hash. An add hashes its name once (or not at all when the caller
// brings a key) and allocates only when it creates an entry. A release keeps the index
// and the arena blocks of the fill it ends for the next fill: the day table is emptied
// every day and the month tables every month, and regrowing them each time cost page
// faults, rehashes and memory that the allocator did not hand out again. Nothing here
// throws: a failed allocation is a result of 1.
#include "stats/tables.h"

#include <cstdint>
#include <cstring>

#include "base/console.h"
#include "base/pieces.h"
#include "base/settings.h"
#include "lang/catalogue.h"
#include "base/nlist.h"

hnode_table site_table;
hnode_table day_site_table;
unode_table url_table;
rnode_table ref_table;
anode_table agent_table;

static int bucket_of(uint32_t hash) { return static_cast<int>(hash & (hash_buckets - 1)); }

// ---------------------------------------------------------------------------------
// Hashing: buckets, index slots and the keys of each kind.

int name_hash(const char* name) { return bucket_of(chain_hash(name, std::strlen(name))); }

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

// What a referrer beginning with "-" is stored as, and its key.
constexpr char direct_request[] = "- (Direct Request)";
constexpr name_key direct_request_key = {chain_hash(direct_request, sizeof direct_request - 1),
                                         sizeof direct_request - 1, false};

name_key hnode_key(const char* name) { return key_of<hnode_name_limit>(name); }
name_key unode_key(const char* name) { return key_of<unode_name_limit>(name); }
name_key anode_key(const char* name) { return key_of<anode_name_limit>(name); }

name_key rnode_key(const char* name) {
  if (name != nullptr && name[0] == '-') return direct_request_key;
  return key_of<rnode_name_limit>(name);
}

name_key hnode_key(const char* name, size_t length) { return key_of_length<hnode_name_limit>(name, length); }
name_key unode_key(const char* name, size_t length) { return key_of_length<unode_name_limit>(name, length); }

name_key rnode_key(const char* name, size_t length) {
  if (length > 0 && name[0] == '-') return direct_request_key;
  return key_of_length<rnode_name_limit>(name, length);
}

name_key hnode_key(const char* name, size_t length, uint32_t hash) {
  return key_of_hashed<hnode_name_limit>(name, length, hash);
}
name_key unode_key(const char* name, size_t length, uint32_t hash) {
  return key_of_hashed<unode_name_limit>(name, length, hash);
}
name_key rnode_key(const char* name, size_t length, uint32_t hash) {
  if (length > 0 && name[0] == '-') return direct_request_key;
  return key_of_hashed<rnode_name_limit>(name, length, hash);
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
  void* piece = arena_alloc(table.index.arena, offsetof(Node, name) + length + 1);
  if (piece == nullptr) return nullptr;
  Node* node = static_cast<Node*>(piece);
  std::memcpy(node->name, name, length);
  node->name[length] = '\0';
  node->flag = flag_plain;
  node_kind<Node>::zero(node);
  node->next = nullptr;
  if (cut) node_kind<Node>::warn_cut();
  return node;
}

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
    slots = static_cast<index_slot*>(piece_alloc(capacity * sizeof(index_slot), true, piece_table_pages()));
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
    index.slots = static_cast<index_slot*>(piece_alloc(capacity * sizeof(index_slot), true, piece_table_pages()));
    index.capacity = index.slots != nullptr ? capacity : 0;
  }
  index.used = 0;
}

// A new entry for a name that is not in the table yet (find_or_create looked at slot s,
// the empty slot that ended its probe, or at none when the index has no slots).
template <typename Node>
[[gnu::noinline]] static Node* create_entry(node_table<Node>& table, const char* name,
                                            uint32_t hash, size_t length, bool cut, int flag,
                                            size_t s) {
  node_index& index = table.index;
  // Shortly before the next growth (at 19/32 of the capacity, growth is at 20/32), a
  // large slot array for it is made ready: late enough that a fill seldom stops
  // between the two and leaves it warmed for nothing, early enough for the warmer.
  if (index.next_slots == nullptr && (index.used + 1) * 32 > index.capacity * 19 && piece_warming() &&
      piece_mapped(index.capacity * 2 * sizeof(index_slot))) {
    index.next_slots =
        static_cast<index_slot*>(piece_alloc(index.capacity * 2 * sizeof(index_slot), true, piece_table_pages()));
    piece_warm(index.next_slots, index.capacity * 2 * sizeof(index_slot));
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
  table.recent = node;
  table.recent_hash = hash;
  return node;
}

// The entry of a name whose first length bytes (of the kind's limit) hash to hash, of
// flag's class, created at the head of its chain when there is none yet; nullptr when
// it cannot be created. The look-up is inlined into the adds; making an entry is not.
template <typename Node>
static inline Node* find_or_create(node_table<Node>& table, const char* name, uint32_t hash,
                                   size_t length, bool cut, int flag, bool& created) {
  created = false;
  bool group = is_group(flag);
  if (table.recent != nullptr && table.recent_hash == hash &&
      same_entry(table.recent, group, name, length))
    return table.recent;
  node_index& index = table.index;

  size_t s = 0;
  if (index.capacity != 0) {
    size_t mask = index.capacity - 1;
    s = slot_of(hash, mask);
    while (index.slots[s].node != nullptr) {
      if (index.slots[s].hash == hash) {
        Node* node = static_cast<Node*>(index.slots[s].node);
        if (same_entry(node, group, name, length)) {
          table.recent = node;
          table.recent_hash = hash;
          return node;
        }
      }
      s = (s + 1) & mask;
    }
  }

  Node* node = create_entry(table, name, hash, length, cut, flag, s);
  created = node != nullptr;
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
  if (table.recent != nullptr && table.recent_hash == key.hash) return;  // likely settled there
  prefetch_slot(key.hash, table.index);
}

// A new entry that is not a group entry is counted, and hidden when its name
// matches the Hide list of its kind.
template <typename Node>
static void count_new_entry(Node* node, uint64_t& counter) {
  if (is_group(node->flag)) return;
  ++counter;
  const nlist* hide = node_kind<Node>::hide_list();
  if (hide != nullptr && nlist_find(hide, node->name) != nullptr) node->flag = flag_hidden;
}

// ---------------------------------------------------------------------------------
// Add operations. The plain and the keyed ones share one body each, which both inline.

static inline int add_site(const char* name, const name_key& key, int flag, uint64_t count,
                           uint64_t files, double bytes, uint64_t& counter, hnode_table& table) {
  bool created;
  hnode* node = find_or_create(table, name, key.hash, key.length, key.cut, flag, created);
  if (node == nullptr) return 1;
  node->count += count;
  node->files += files;
  node->bytes += bytes;
  if (created) count_new_entry(node, counter);
  return 0;
}

static inline int add_url(const char* name, const name_key& key, int flag, uint64_t count,
                          double bytes, uint64_t& counter, unode_table& table) {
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
static inline int add_ref(char* name, const name_key& key, int flag, uint64_t count,
                          uint64_t& counter, rnode_table& table) {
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

static inline int add_agent(const char* name, const name_key& key, int flag, uint64_t count,
                            uint64_t& counter, anode_table& table) {
  bool created;
  anode* node = find_or_create(table, name, key.hash, key.length, key.cut, flag, created);
  if (node == nullptr) return 1;
  node->count += count;
  if (created) count_new_entry(node, counter);
  return 0;
}

int hnode_add(const char* name, const name_key& key, int flag, uint64_t count, uint64_t files,
              double bytes, uint64_t& counter, hnode_table& table) {
  if (name == nullptr) return 0;
  return add_site(name, key, flag, count, files, bytes, counter, table);
}

int unode_add(const char* name, const name_key& key, int flag, uint64_t count, double bytes,
              uint64_t& counter, unode_table& table) {
  if (name == nullptr || name[0] == '-') return 0;
  return add_url(name, key, flag, count, bytes, counter, table);
}

int rnode_add(char* name, const name_key& key, int flag, uint64_t count, uint64_t& counter,
              rnode_table& table) {
  if (name == nullptr) return 0;
  return add_ref(name, key, flag, count, counter, table);
}

int anode_add(const char* name, const name_key& key, int flag, uint64_t count,
              uint64_t& counter, anode_table& table) {
  if (name == nullptr || name[0] == '-') return 0;
  return add_agent(name, key, flag, count, counter, table);
}

int hnode_add(const char* name, int flag, uint64_t count, uint64_t files, double bytes,
              uint64_t& counter, hnode_table& table) {
  if (name == nullptr) return 0;
  return add_site(name, key_of<hnode_name_limit>(name), flag, count, files, bytes, counter,
                  table);
}

int unode_add(const char* name, int flag, uint64_t count, double bytes, uint64_t& counter,
              unode_table& table) {
  if (name == nullptr || name[0] == '-') return 0;
  return add_url(name, key_of<unode_name_limit>(name), flag, count, bytes, counter, table);
}

int rnode_add(char* name, int flag, uint64_t count, uint64_t& counter, rnode_table& table) {
  if (name == nullptr) return 0;
  // A "-" referrer is not measured: it is stored under its rewritten name.
  const name_key key = name[0] == '-' ? direct_request_key : key_of<rnode_name_limit>(name);
  return add_ref(name, key, flag, count, counter, table);
}

int anode_add(const char* name, int flag, uint64_t count, uint64_t& counter,
              anode_table& table) {
  if (name == nullptr || name[0] == '-') return 0;
  return add_agent(name, key_of<anode_name_limit>(name), flag, count, counter, table);
}

// ---------------------------------------------------------------------------------
// Release: the records go with their arena, so emptying the chains is all that is
// left to do per bucket.

template <typename Node>
static void table_empty(node_table<Node>& table) {
  node_index& index = table.index;
  if (index.used == 0 && index.arena.blocks == nullptr) return;  // empty: keep what it holds
  for (int b = 0; b < hash_buckets; ++b) table.bucket[b] = nullptr;
  table.recent = nullptr;
  index_release(index);
  arena_release(index.arena);
}

void hnode_table_empty(hnode_table& table) { table_empty(table); }
void unode_table_empty(unode_table& table) { table_empty(table); }
void rnode_table_empty(rnode_table& table) { table_empty(table); }
void anode_table_empty(anode_table& table) { table_empty(table); }

void empty_all_tables() {
  hnode_table_empty(day_site_table);
  unode_table_empty(url_table);
  hnode_table_empty(site_table);
  rnode_table_empty(ref_table);
  anode_table_empty(agent_table);
}
