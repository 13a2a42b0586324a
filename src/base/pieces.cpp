// Large pieces: mapped pieces (small pages, or huge ones on request) with malloc below
// that size, and the page warmer, a detached thread with a short queue that faults in
// pieces made ready early.
#include "base/pieces.h"

#include <sys/mman.h>

#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <thread>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

namespace {

// Small pages, whatever the system does with memory that is not advised.
void* map_small_pages(size_t bytes) {
#if defined(__linux__)
  void* piece = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (piece == MAP_FAILED) return nullptr;
#ifdef MADV_NOHUGEPAGE
  madvise(piece, bytes, MADV_NOHUGEPAGE);
#endif
  return piece;
#else
  return std::calloc(1, bytes);
#endif
}

#if defined(__linux__)
// Whole huge pages: the mapping is aligned to a unit and advised for huge pages.
void* map_huge_pages(size_t bytes) {
  const size_t span = bytes + piece_unit;
  void* raw = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const uintptr_t base = reinterpret_cast<uintptr_t>(raw);
  const uintptr_t start = (base + piece_unit - 1) & ~static_cast<uintptr_t>(piece_unit - 1);
  const size_t head = start - base;
  if (head != 0) munmap(raw, head);
  const size_t tail = span - head - bytes;
  if (tail != 0) munmap(reinterpret_cast<char*>(start) + bytes, tail);
#ifdef MADV_HUGEPAGE
  madvise(reinterpret_cast<void*>(start), bytes, MADV_HUGEPAGE);
#endif
  return reinterpret_cast<void*>(start);
}
#endif

}  // namespace

void* piece_alloc(size_t bytes, bool zero, piece_pages pages) {
  if (piece_mapped(bytes)) {
#if defined(__linux__)
    if (pages == piece_pages::huge) return map_huge_pages(bytes);
#endif
    return map_small_pages(bytes);
  }
  return zero ? std::calloc(1, bytes) : std::malloc(bytes);
}

void piece_free(void* piece, size_t bytes) {
  if (piece == nullptr) return;
#if defined(__linux__)
  if (piece_mapped(bytes)) {
    munmap(piece, bytes);
    return;
  }
#endif
  std::free(piece);
}

void* sparse_alloc(size_t bytes) { return map_small_pages(bytes); }

void sparse_free(void* piece, size_t bytes) {
  if (piece == nullptr) return;
#if defined(__linux__)
  munmap(piece, bytes);
#else
  (void)bytes;
  std::free(piece);
#endif
}

namespace {

bool warming_on = true;

struct warm_request {
  void* start;
  size_t bytes;
};

constexpr unsigned warm_queue = 16;

struct page_warmer {
  std::mutex lock;
  std::condition_variable wake;
  warm_request queue[warm_queue];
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
      r = w.queue[w.head++ % warm_queue];
    }
    // A unit at a time: faulting in holds the process's memory map, and a thread that
    // maps or unmaps meanwhile waits for it, and every page fault after that waits for
    // that thread; in steps the wait is one step.
    for (size_t at = 0; at < r.bytes; at += piece_unit) {
      const size_t step = r.bytes - at < piece_unit ? r.bytes - at : piece_unit;
      ::madvise(static_cast<char*>(r.start) + at, step, MADV_POPULATE_WRITE);
    }
  }
}

}  // namespace

bool piece_warming() { return warming_on; }

piece_pages piece_table_pages() { return warming_on ? piece_pages::small : piece_pages::huge; }

void piece_set_warming(bool on) { warming_on = on; }

void piece_warm(void* start, size_t bytes) {
  if (!warming_on || start == nullptr || !piece_mapped(bytes)) return;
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
    if (w.tail - w.head >= warm_queue) return;
    w.queue[w.tail++ % warm_queue] = {start, bytes};
  }
  w.wake.notify_one();
}
