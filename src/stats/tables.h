// The five node tables: distinct sites (of the month and of the day), URLs, referrers
// and user agents of the month, each with a count per name.
// A table is 2048 singly linked chains; the chains fix the walk order (buckets 0 to
// 2047, newest entry first in a bucket), which the state file and the ties of the top
// tables show. Lookups go through a private open-addressing index so that an add costs
// O(1) expected whatever the chain lengths. Records and their names live in the table's
// own arena (stats/arena) and are released together; emptying a table keeps the memory
// of the fill it ends (index and arena blocks) for the next one, so a day or month of
// the same size as the last allocates nothing. Names are hashed by stats/name_hash.
#pragma once
#include <cstddef>
#include <cstdint>

#include "stats/arena.h"
#include "stats/name_hash.h"

constexpr int hash_buckets = 2048;

// Name limits of the records: a longer name is cut to the limit (with a warning).
constexpr int hnode_name_limit = 64;
constexpr int unode_name_limit = 128;
constexpr int rnode_name_limit = 256;
constexpr int anode_name_limit = 64;

// Flag values.
constexpr int flag_plain = 0;
constexpr int flag_hidden = 1;
constexpr int flag_group = 2;

// The name of a record lives right behind its fixed fields, in the same arena piece
// (a flexible array member: the record is made only by the add operations, with room
// for its name).
struct hnode {
  hnode* next;
  uint64_t count;  // requests
  uint64_t files;  // requests with status 200
  double bytes;
  int flag;
  char name[];
};

struct unode {
  unode* next;
  uint64_t count;
  double bytes;
  int flag;
  char name[];
};

struct rnode {
  rnode* next;
  uint64_t count;
  int flag;
  char name[];
};

struct anode {
  anode* next;
  uint64_t count;
  int flag;
  char name[];
};

// Lookup index and storage shared by all table kinds (private to tables.cpp).

// A slot keeps the full name hash next to its record, so probes that meet another
// name are settled without touching that record.
struct index_slot {
  void* node;
  uint32_t hash;
};

struct node_index {
  index_slot* slots = nullptr;  // open addressing, power-of-two capacity
  size_t capacity = 0;
  size_t used = 0;               // entries
  node_arena arena;              // the records and their names
  index_slot* next_slots = nullptr;  // the slot array of the next growth, made ready early
};

// recent is the entry the last add found or made, with its name's hash: lines of one
// client come in bursts, so the next add is often of the same name and is settled
// there, without the index and the cache misses of a large table.
template <typename Node>
struct node_table {
  Node* bucket[hash_buckets] = {};
  node_index index;
  Node* recent = nullptr;
  uint32_t recent_hash = 0;
};

using hnode_table = node_table<hnode>;
using unode_table = node_table<unode>;
using rnode_table = node_table<rnode>;
using anode_table = node_table<anode>;

extern hnode_table site_table;
extern hnode_table day_site_table;
extern unode_table url_table;
extern rnode_table ref_table;
extern anode_table agent_table;

// Bucket of a name: h = h*31 + c over its bytes taken as signed, low 11 bits.
int name_hash(const char* name);

// Add operations: 0 when recorded (or passed over), 1 when a new record cannot be
// made. A name longer than its limit is cut, with the "[new_hnode] %s\n" style warning
// of its kind. counter is raised when a new non-group entry is created; Hide lists mark new
// plain entries hidden. URLs and agents beginning with "-" are passed over; a referrer
// beginning with "-" is rewritten in the caller's buffer (>= 19 bytes) to
// "- (Direct Request)".
int hnode_add(const char* name, int flag, uint64_t count, uint64_t files, double bytes,
              uint64_t& counter, hnode_table& table);
int unode_add(const char* name, int flag, uint64_t count, double bytes, uint64_t& counter,
              unode_table& table);
int rnode_add(char* name, int flag, uint64_t count, uint64_t& counter, rnode_table& table);
int anode_add(const char* name, int flag, uint64_t count, uint64_t& counter,
              anode_table& table);

// Starts loading the index slot where name's entry lives or would go, so that an add
// of the same name a little later does not wait for memory. Changes nothing.
void hnode_prefetch(const char* name, const hnode_table& table);

// A name measured ahead of its add (name_key, stats/name_hash.h) for the table of
// its kind. The key functions are pure and may run on any thread; a key is valid for the very
// name it was made from and the kind it was made for, and passing another key to an
// add is a caller error. rnode_key of a referrer beginning with "-" is the key of
// "- (Direct Request)", the name rnode_add stores for it. nullptr gives a zero key.
name_key hnode_key(const char* name);
name_key unode_key(const char* name);
name_key rnode_key(const char* name);
name_key anode_key(const char* name);
// The same for a name whose length is known (its first length bytes, none a NUL),
// without measuring it again.
name_key hnode_key(const char* name, size_t length);
name_key unode_key(const char* name, size_t length);
name_key rnode_key(const char* name, size_t length);
// The same again for a name whose chain hash over its length bytes is known too
// (stats/name_hash.h), without reading the name unless it is cut.
name_key hnode_key(const char* name, size_t length, uint32_t hash);
name_key unode_key(const char* name, size_t length, uint32_t hash);
name_key rnode_key(const char* name, size_t length, uint32_t hash);

// The add operations and the prefetch with the name's key made beforehand: the same
// results, records, flags, counters and warnings as the plain ones, without hashing
// the name again.
int hnode_add(const char* name, const name_key& key, int flag, uint64_t count, uint64_t files,
              double bytes, uint64_t& counter, hnode_table& table);
int unode_add(const char* name, const name_key& key, int flag, uint64_t count, double bytes,
              uint64_t& counter, unode_table& table);
int rnode_add(char* name, const name_key& key, int flag, uint64_t count, uint64_t& counter,
              rnode_table& table);
int anode_add(const char* name, const name_key& key, int flag, uint64_t count,
              uint64_t& counter, anode_table& table);
void hnode_prefetch(const char* name, const name_key& key, const hnode_table& table);

// Empties a table: every record is released, and the table is usable afterwards. The
// memory the records and the index took is kept for the next fill (what the fill
// before did not need goes back); emptying an empty table changes nothing.
void hnode_table_empty(hnode_table& table);
void unode_table_empty(unode_table& table);
void rnode_table_empty(rnode_table& table);
void anode_table_empty(anode_table& table);

// All five tables emptied (day sites, URLs, sites, referrers, agents).
void empty_all_tables();
