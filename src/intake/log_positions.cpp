// The run's logs matched against the known positions. The entries of the known list
// are compared on the bytes each one hashed; of several that match, the one that
// hashed the most bytes wins, and every entry a log matched is replaced by that log's
// new entry at the end of the run. Memory is taken once per log named; nothing is done
// per line.
#include "intake/log_positions.h"

#include <new>
#include <vector>

#include "intake/log_input.h"
#include "stats/positions.h"

namespace {

struct run_log {
  log_stream* stream = nullptr;
  log_identity id;
  uint64_t offset = 0;
  uint64_t line_base = 0;  // lines before the place it continued at
  uint64_t lines = 0;      // the number of its last line at the end of the run
  bool resumed = false;
};

std::vector<run_log> run_logs;
bool matched[position_limit];  // entries of known_positions a log of this run matched

}  // namespace

log_identity identify_log(log_stream& s) {
  log_identity id;
  if (!log_stream_is_file(s)) return id;
  const unsigned char* bytes = nullptr;
  const size_t have = log_stream_prefix(s, identity_length, bytes);
  if (have == 0) return id;
  id.hash = identity_hash(bytes, have);
  id.hashed = static_cast<uint32_t>(have);
  return id;
}

bool same_identity(const log_identity& a, const log_identity& b) {
  return a.hashed != 0 && a.hashed == b.hashed && a.hash == b.hash;
}

void positions_begin_run() {
  run_logs.clear();
  for (bool& m : matched) m = false;
}

// The known entry, not yet matched by a log of this run, that the have bytes at bytes
// match on the bytes it hashed (the one that hashed the most), or -1. Most entries hashed
// identity_length bytes, whose hash is made once.
int best_match(const unsigned char* bytes, size_t have) {
  const uint64_t whole = identity_hash(bytes, have);
  int best = -1;
  for (int i = 0; i < known_position_count; ++i) {
    const log_position& known = known_positions[i];
    if (matched[i] || known.hashed > have) continue;
    const uint64_t hash = known.hashed == have ? whole : identity_hash(bytes, known.hashed);
    if (hash != known.hash) continue;
    if (best < 0 || known.hashed > known_positions[best].hashed) best = i;
  }
  return best;
}

// A log whose text goes on, at its place, with the text of another known log (pieces
// of a log written one after the other into one file) passes over that text as far as
// that log was read. The other log's entry stays: the piece itself may still be named.
void pass_over_known_text(log_stream& s, uint64_t place, uint64_t& lines) {
  unsigned char bytes[identity_length];
  for (int step = 0; step < known_position_count; ++step) {
    const size_t have = log_stream_peek(s, bytes, identity_length);
    const int next = have != 0 ? best_match(bytes, have) : -1;
    if (next < 0 || !log_stream_advance(s, place + known_positions[next].offset)) return;
    place += known_positions[next].offset;
    lines += known_positions[next].lines;
  }
}

bool position_start(log_stream& s) {
  run_log entry;
  entry.stream = &s;
  entry.id = identify_log(s);
  if (entry.id.hashed == 0) return false;
  const unsigned char* bytes = nullptr;
  const size_t have = log_stream_prefix(s, identity_length, bytes);

  // Every entry the log's first bytes match is replaced by the log's own at the end.
  const int best = best_match(bytes, have);
  for (int i = best; i >= 0; i = best_match(bytes, have)) matched[i] = true;
  (void)log_stream_end_at_last_line(s);
  if (best >= 0) entry.resumed = log_stream_resume(s, known_positions[best].offset);
  if (entry.resumed) {
    entry.line_base = known_positions[best].lines;
    pass_over_known_text(s, known_positions[best].offset, entry.line_base);
  }
  entry.lines = entry.line_base;
  try {
    run_logs.push_back(entry);
  } catch (const std::bad_alloc&) {
    // Without room for the log its place is not kept; the next run reads it whole.
  }
  return true;
}

int positioned_logs() { return static_cast<int>(run_logs.size()); }

int resumed_logs() {
  int count = 0;
  for (const run_log& log : run_logs) count += log.resumed ? 1 : 0;
  return count;
}

uint64_t position_line_base(const log_stream* s) {
  for (const run_log& log : run_logs)
    if (log.stream == s) return log.line_base;
  return 0;
}

void position_note_lines(const log_stream* s, uint64_t last_line) {
  for (run_log& log : run_logs)
    if (log.stream == s) log.lines = last_line;
}

void positions_capture() {
  for (run_log& log : run_logs) log.offset = log_stream_offset(*log.stream);
}

void positions_finish_run() {
  log_position next[position_limit];
  int count = 0;
  for (const run_log& log : run_logs) {
    if (log.offset == 0 || count == position_limit) continue;
    next[count++] = {log.id.hash, log.id.hashed, log.offset, log.lines};
  }
  for (int i = 0; i < known_position_count && count < position_limit; ++i)
    if (!matched[i]) next[count++] = known_positions[i];
  const bool restored = positions_restored;
  positions_clear();
  for (int i = 0; i < count; ++i) (void)position_append(next[i]);
  positions_restored = restored;
  run_logs.clear();
}
