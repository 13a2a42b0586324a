// The full lists of the exports (ExportAll) on a large table, written in chunks side by
// side: the table's bucket groups are cut into chunks in table order; helper threads
// each take the next chunk and write its entries' text into a buffer of their own, and
// the calling thread hands the buffers on in chunk order, so the file holds exactly what
// one walk in table order writes. At most chunk_window chunks are ahead of the one handed
// on, each in a buffer of chunk_bytes made once: the memory is bounded and nothing is
// allocated while the threads run. An entry that does not fit in its chunk's buffer is
// left, with the rest of its chunk, to the calling thread.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <new>
#include <thread>

#include "stats/table_walk.h"
#include "stats/tables.h"
#include "summary/site_walk.h"

constexpr size_t chunk_split_entries = 65536;  // smaller tables are written in one walk
constexpr int chunk_helpers_max = 3;
constexpr int chunk_window = 2 * chunk_helpers_max;
constexpr size_t chunk_bytes = size_t{1} << 20;
constexpr int chunk_buckets = walk_lanes;  // one group of chains a chunk
constexpr int chunk_count = hash_buckets / chunk_buckets;

// Calls, for every entry of table that is not hidden, in table order:
//   format(node, first, out, room): writes the entry's text (first: the chunk's first
//     entry) into out and returns its length, or 0 when it needs more than room;
//     on a helper thread, so it reads nothing but the node and constant settings;
//   emit(text, length): hands a chunk's text on, on the calling thread, in order;
//   direct(node): writes an entry itself, on the calling thread, in its place.
// With one processor, on a small table or without the buffers' memory every entry goes
// to direct.
template <typename Node, typename Format, typename Emit, typename Direct>
void write_listed(const node_table<Node>& table, Format&& format, Emit&& emit, Direct&& direct) {
  int helpers = site_walk_threads - 1;
  if (helpers > chunk_helpers_max) helpers = chunk_helpers_max;
  char* buffers = nullptr;
  if (helpers > 0 && table.index.used >= chunk_split_entries)
    buffers = new (std::nothrow) char[chunk_window * chunk_bytes];
  if (buffers == nullptr) {
    walk_table<true>(table, [&direct](const Node* n) {
      if (n->flag != flag_hidden) direct(n);
    });
    return;
  }

  struct slot {
    size_t used = 0;
    size_t done = 0;       // entries written into the buffer
    bool overflow = false; // the entry after them did not fit
    bool ready = false;
  };
  slot slots[chunk_window];
  std::mutex lock;
  std::condition_variable ready_changed;
  std::condition_variable room_changed;
  int next = 0;     // the next chunk a helper takes
  int handed = 0;   // chunks handed on

  auto helper = [&] {
    for (;;) {
      int k;
      {
        std::unique_lock<std::mutex> hold(lock);
        room_changed.wait(hold, [&] { return next >= chunk_count || next < handed + chunk_window; });
        if (next >= chunk_count) return;
        k = next++;
      }
      slot& s = slots[k % chunk_window];
      char* out = buffers + static_cast<size_t>(k % chunk_window) * chunk_bytes;
      size_t used = 0, done = 0;
      bool overflow = false;
      walk_buckets<true>(table, k * chunk_buckets, (k + 1) * chunk_buckets, [&](const Node* n) {
        if (overflow || n->flag == flag_hidden) return;
        const size_t length = format(n, done == 0, out + used, chunk_bytes - used);
        if (length == 0) {
          overflow = true;
          return;
        }
        used += length;
        ++done;
      });
      std::lock_guard<std::mutex> hold(lock);
      s.used = used;
      s.done = done;
      s.overflow = overflow;
      s.ready = true;
      ready_changed.notify_one();
    }
  };

  std::thread threads[chunk_helpers_max];
  int started = 0;
  for (int i = 0; i < helpers; ++i) {
    try {
      threads[started] = std::thread(helper);
      ++started;
    } catch (const std::exception&) {
      break;
    }
  }
  if (started == 0) {  // no helper: every entry written here, in one walk
    delete[] buffers;
    walk_table<true>(table, [&direct](const Node* n) {
      if (n->flag != flag_hidden) direct(n);
    });
    return;
  }

  for (int k = 0; k < chunk_count; ++k) {
    slot& s = slots[k % chunk_window];
    {
      std::unique_lock<std::mutex> hold(lock);
      ready_changed.wait(hold, [&] { return s.ready; });
    }
    if (s.used > 0) emit(buffers + static_cast<size_t>(k % chunk_window) * chunk_bytes, s.used);
    if (s.overflow) {
      size_t seen = 0;
      walk_buckets<true>(table, k * chunk_buckets, (k + 1) * chunk_buckets, [&](const Node* n) {
        if (n->flag == flag_hidden) return;
        if (seen++ >= s.done) direct(n);
      });
    }
    std::lock_guard<std::mutex> hold(lock);
    s = slot{};
    handed = k + 1;
    room_changed.notify_all();
  }
  for (int i = 0; i < started; ++i) threads[i].join();
  delete[] buffers;
}
