// Large pieces of memory for the node tables (index slot arrays, arena blocks) and the
// read-ahead ring. A piece of whole mapping units (2 MiB) is mapped on its own; smaller
// pieces come from malloc. Mapped pieces lie on small pages unless the caller asks for
// huge ones: a fresh huge page costs several times the small pages it spans to fault in
// where the host of a virtual machine backs its memory only when first touched (on the
// benchmark machine 0.4 GB/s against 2.5 GB/s), so a table that keeps growing and has
// its next slot array faulted in ahead (piece_warm) takes small pages, which are ready
// in time; where nothing is faulted in ahead the filling thread pays the faults either
// way, and huge pages spare the look-ups in a large array their TLB misses.
// A background thread can fault in a mapped piece that is going to be needed soon
// (piece_warm), so that the thread that needs it does not wait for the zeroing.
#pragma once
#include <cstddef>

constexpr size_t piece_unit = size_t{2} * 1024 * 1024;

// true when a piece of bytes is mapped on its own (whole units, on a system that maps
// them); such pieces are always zero-filled.
inline bool piece_mapped(size_t bytes) {
#if defined(__linux__)
  return bytes >= piece_unit && bytes % piece_unit == 0;
#else
  (void)bytes;
  return false;
#endif
}

// How a mapped piece is paged.
enum class piece_pages { small, huge };

// bytes of storage, zero-filled when zero is set (mapped pieces always are); nullptr
// when memory is exhausted.
void* piece_alloc(size_t bytes, bool zero, piece_pages pages = piece_pages::small);

// Gives back a piece of bytes from piece_alloc (nullptr: nothing).
void piece_free(void* piece, size_t bytes);

// bytes of zero-filled storage on small pages, of which only the pages written take
// memory: for buffers sized for a worst case that is seldom reached. nullptr when
// memory is exhausted. sparse_free gives it back (nullptr: nothing).
void* sparse_alloc(size_t bytes);
void sparse_free(void* piece, size_t bytes);

// Has a mapped piece's pages faulted in on the background thread, ahead of their first
// use. Faulting in never changes what a page holds, so the caller may use the piece
// meanwhile; a request that cannot be taken (no thread, queue full, a piece that is not
// mapped) is dropped, and so is every request while warming is off.
void piece_warm(void* start, size_t bytes);

// Whether pieces are made ready early and warmed (on unless switched off). With a
// single processor the warmer only takes turns with the thread that needs the pages,
// and a piece made ready but never used is zeroed for nothing: the driver switches it
// off then, and the tables and arenas make nothing ready ahead.
bool piece_warming();
void piece_set_warming(bool on);

// How the node tables' pieces are paged: on small pages while pieces are made ready and
// faulted in ahead, which they then are in time; on huge pages otherwise, where the
// thread that fills a piece faults it in itself either way and its look-ups miss the TLB
// less.
piece_pages piece_table_pages();
