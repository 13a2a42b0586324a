// Text of the machine-readable exports: names from the log are bytes, not always
// UTF-8. Every export carries them as UTF-8 by one rule: a valid UTF-8 sequence stays
// as it is, and every other byte stands for its Latin-1 code point (0x80-0xFF become
// U+0080-U+00FF), so that each file is valid UTF-8 whatever the log held. The
// quoting and escaping of each format is its writer's (RapidJSON, the CSV writer).
#pragma once

#include <cstddef>

// Room for a carried name: a byte becomes at most two bytes.
constexpr size_t carried_size(size_t bytes) { return 2 * bytes + 1; }

// Writes text (up to its NUL) carried as UTF-8 into out, cut at a whole character when
// out_size is too small, and always terminated. Returns the length written.
size_t carry_utf8(const char* text, char* out, size_t out_size);
