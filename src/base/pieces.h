// Large pieces of memory for the node tables (index slot arrays, arena blocks) and the
// read-ahead ring. A piece of whole huge pages (2 MiB) is mapped on its own. An index
// slot array is aligned and advised for huge pages: lookups in a big array land
// anywhere in it, and with small pages nearly every one of them also misses the TLB.
// An arena block stays on small pages: its records are written one after another and
// found through the index, and a fresh huge page can cost far more to fault in than
// the small pages it spans (on virtual machines whose host backs guest memory only
// when it is first touched, about six times as much). Smaller pieces come from malloc.
// A background thread can fault in a mapped piece that is going to be needed soon
// (piece_warm), so that the thread that needs it does not wait for the zeroing.
#pragma once
#include <cstddef>

constexpr size_t huge_page = size_t{2} * 1024 * 1024;

// true when a piece of bytes is mapped on its own (whole huge pages, on a system that
// can advise them); such pieces are always zero-filled.
inline bool piece_mapped(size_t bytes) {
#if defined(__linux__)
  return bytes >= huge_page && bytes % huge_page == 0;
#else
  (void)bytes;
  return false;
#endif
}

// How a mapped piece is paged.
enum class piece_pages { huge, small };

// bytes of storage, zero-filled when zero is set (mapped pieces always are); nullptr
// when memory is exhausted.
void* piece_alloc(size_t bytes, bool zero, piece_pages pages = piece_pages::huge);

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
