// The arena's blocks: taking spares, making new blocks of growing size (the largest
// size one ahead, faulted in by the page warmer), and the release that keeps them.
#include "stats/arena.h"

#include "base/pieces.h"

namespace {

constexpr size_t arena_first_block = 64 * 1024;
constexpr size_t arena_max_block = piece_unit;

size_t block_room(const arena_block* block) { return block->size - arena_header - block->used; }

void free_blocks(arena_block* block) {
  while (block != nullptr) {
    arena_block* next = block->next;
    piece_free(block, block->size);
    block = next;
  }
}

arena_block* fresh_block(node_arena& arena, size_t bytes) {
  while (arena.spare != nullptr) {
    arena_block* spare = arena.spare;
    arena.spare = spare->next;
    spare->used = 0;
    if (block_room(spare) >= bytes) return spare;
    piece_free(spare, spare->size);
  }
  size_t size = arena.blocks == nullptr ? arena_first_block : arena.blocks->size * 2;
  if (size > arena_max_block) size = arena_max_block;
  if (size < arena_header + bytes) size = arena_header + bytes;
  arena_block* fresh = nullptr;
  if (arena.ahead != nullptr && arena.ahead->size == size) {
    fresh = arena.ahead;
    arena.ahead = nullptr;
  } else {
    fresh = static_cast<arena_block*>(piece_alloc(size, false, piece_table_pages()));
    if (fresh == nullptr) return nullptr;
  }
  fresh->size = size;
  fresh->used = 0;
  // Blocks of the largest size follow one another: make the next one ready now, where
  // a warmer can fault it in on a processor of its own.
  if (size == arena_max_block && arena.ahead == nullptr && piece_warming()) {
    arena.ahead = static_cast<arena_block*>(piece_alloc(size, false, piece_table_pages()));
    if (arena.ahead != nullptr) {
      arena.ahead->size = size;
      piece_warm(arena.ahead, size);
    }
  }
  return fresh;
}

}  // namespace

arena_block* arena_next_block(node_arena& arena, size_t bytes) {
  arena_block* fresh = fresh_block(arena, bytes);
  if (fresh == nullptr) return nullptr;
  fresh->next = arena.blocks;
  arena.blocks = fresh;
  return fresh;
}

void arena_release(node_arena& arena) {
  free_blocks(arena.spare);
  arena.spare = nullptr;
  arena_block* block = arena.blocks;
  while (block != nullptr) {
    arena_block* older = block->next;
    block->used = 0;
    block->next = arena.spare;
    arena.spare = block;
    block = older;
  }
  arena.blocks = nullptr;
}
