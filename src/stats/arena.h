// The arena of a node table: its records and their names are carved out of large
// blocks and released together. A release turns the blocks of the fill it ends into
// spares, which the next fill takes (smallest first, so it grows through the same
// sizes) before it allocates; spares the next fill did not need are freed at its
// release. Blocks of the largest size are made ready one ahead and faulted in early.
// The hand-out is inline: the adds of new names call it once per new entry.
#pragma once
#include <cstddef>

struct arena_block {
  arena_block* next;  // older block (spares: the next larger one)
  size_t size;        // bytes of the piece, header included
  size_t used;        // bytes handed out after the header
};

struct node_arena {
  arena_block* blocks = nullptr;  // the block being filled, older ones behind it
  arena_block* spare = nullptr;   // emptied blocks of the last fill, taken before new ones
  arena_block* ahead = nullptr;   // a fresh block made ready before it is needed
};

constexpr size_t arena_align = 16;
constexpr size_t arena_header = (sizeof(arena_block) + arena_align - 1) & ~(arena_align - 1);

// A new block with room for bytes, in front of the one being filled: the first spare
// that has it, else a new one twice the size of the block being filled (at most a
// mapping unit, 2 MiB, unless bytes needs more). nullptr when memory is exhausted.
arena_block* arena_next_block(node_arena& arena, size_t bytes);

// bytes of storage aligned for any record; nullptr when memory is exhausted.
inline void* arena_alloc(node_arena& arena, size_t bytes) {
  bytes = (bytes + alignof(double) - 1) & ~(alignof(double) - 1);
  arena_block* block = arena.blocks;
  if (block == nullptr || block->size - arena_header - block->used < bytes) {
    block = arena_next_block(arena, bytes);
    if (block == nullptr) return nullptr;
  }
  void* p = reinterpret_cast<char*>(block) + arena_header + block->used;
  block->used += bytes;
  return p;
}

// Ends a fill: the spares it left unused go back, its own blocks become the spares,
// the oldest (smallest) first.
void arena_release(node_arena& arena);
