// The list of log positions carried from one incremental run to the next, and the hash
// of a log's identity (XXH64 of libxxhash, seed 0, so that a state file written on one
// machine resumes on another).
#include "stats/positions.h"

#include <xxhash.h>

log_position known_positions[position_limit];
int known_position_count = 0;
bool positions_restored = false;

uint64_t identity_hash(const void* bytes, size_t length) { return XXH64(bytes, length, 0); }

void positions_clear() {
  known_position_count = 0;
  positions_restored = false;
}

bool position_append(const log_position& entry) {
  if (known_position_count >= position_limit) return false;
  if (entry.hashed == 0 || entry.hashed > identity_length) return false;
  known_positions[known_position_count++] = entry;
  return true;
}
