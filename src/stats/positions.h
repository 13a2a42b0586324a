// The logs the incremental runs have read: for each, an identity taken from its
// decoded text (a hash of its first bytes and how many bytes were hashed) and the
// offset in that text where reading stopped, so that the next run resumes there. A
// bounded list, newest first, carried by the state file; knows nothing of files.
#pragma once
#include <cstddef>
#include <cstdint>

// The most logs remembered, and the most leading bytes of a log its identity hashes.
constexpr int position_limit = 1024;
constexpr size_t identity_length = 4096;

struct log_position {
  uint64_t hash = 0;     // of the log's first `hashed` bytes
  uint32_t hashed = 0;   // 1 to identity_length
  uint64_t offset = 0;   // bytes of the log's text read and accounted, at a line end
  uint64_t lines = 0;    // the lines before offset, as the messages number them
};

extern log_position known_positions[position_limit];
extern int known_position_count;
// The restored state carried a list of positions (an empty list included); without
// one, the run resumes by the time of the last record, as before positions existed.
extern bool positions_restored;

// The hash of an identity: the same bytes give the same value on every machine.
uint64_t identity_hash(const void* bytes, size_t length);

// The list emptied, and positions_restored false.
void positions_clear();

// Appends an entry; false (nothing changed) when the list is full or the entry is not
// one a log can have (hashed 0 or beyond identity_length).
bool position_append(const log_position& entry);
