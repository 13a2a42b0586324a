// The hash of the names in the node tables, written once: the chain hash h = h*31 + c
// over the name's bytes taken as signed, which fixes the chain (bucket) of every name
// and so the walk order, and a name's key (hash, stored length, cut) measured against
// the name limit of its table.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

// A name measured ahead of its add: the chain hash and the length of the name as a
// table of its kind stores it (cut to the kind's limit; cut tells whether it was
// longer).
struct name_key {
  uint32_t hash;
  uint32_t length;
  bool cut;
};

constexpr uint32_t signed_byte(char c) {
  return static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(c)));
}

// The chain hash of the first length bytes of name. It takes four bytes a step: one
// multiply by 31^4 on the dependency chain instead of four by 31 (the same value modulo
// 2^32). constexpr, so that the key of a fixed name is made when compiling.
constexpr uint32_t chain_hash(const char* name, size_t length) {
  uint32_t h = 0;
  size_t i = 0;
  for (; i + 4 <= length; i += 4) {
    h = h * (31u * 31u * 31u * 31u) +
        (signed_byte(name[i]) * (31u * 31u * 31u) + signed_byte(name[i + 1]) * (31u * 31u) +
         signed_byte(name[i + 2]) * 31u + signed_byte(name[i + 3]));
  }
  for (; i < length; ++i) h = h * 31u + signed_byte(name[i]);
  return h;
}

// Moves length bytes from src to dst, which lies at or before src (the two may
// overlap), and gives their chain hash: the name is read once for both. Four bytes a
// step, each step reading its four bytes before it writes them.
inline uint32_t move_hashing(char* dst, const char* src, size_t length) {
  uint32_t h = 0;
  size_t i = 0;
  for (; i + 4 <= length; i += 4) {
    char t[4];
    std::memcpy(t, src + i, 4);
    std::memcpy(dst + i, t, 4);
    h = h * (31u * 31u * 31u * 31u) +
        (signed_byte(t[0]) * (31u * 31u * 31u) + signed_byte(t[1]) * (31u * 31u) +
         signed_byte(t[2]) * 31u + signed_byte(t[3]));
  }
  for (; i < length; ++i) {
    const char c = src[i];
    dst[i] = c;
    h = h * 31u + signed_byte(c);
  }
  return h;
}

// The key of at most limit bytes of name; nullptr gives a zero key. The length comes
// first, so that the hash can take its four bytes a step.
template <size_t limit>
inline name_key key_of(const char* name) {
  if (name == nullptr) return {0, 0, false};
  const size_t n = strnlen(name, limit + 1);
  const bool cut = n > limit;
  const size_t length = cut ? limit : n;
  return {chain_hash(name, length), static_cast<uint32_t>(length), cut};
}

// key_of<limit> of a name whose length is known: the first length bytes of name,
// none of them a NUL.
template <size_t limit>
inline name_key key_of_length(const char* name, size_t length) {
  const bool cut = length > limit;
  const size_t stored = cut ? limit : length;
  return {chain_hash(name, stored), static_cast<uint32_t>(stored), cut};
}

// key_of_length<limit> of a name whose chain hash over all its length bytes is known:
// the hash is taken as it is when nothing is cut.
template <size_t limit>
inline name_key key_of_hashed(const char* name, size_t length, uint32_t hash) {
  if (length > limit) return {chain_hash(name, limit), static_cast<uint32_t>(limit), true};
  return {hash, static_cast<uint32_t>(length), false};
}
