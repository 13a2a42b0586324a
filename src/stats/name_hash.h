// The hash of the names in the node tables, written once: the chain hash h = h*31 + c
// over the name's bytes taken as signed, which fixes the chain (bucket) of every name
// and so the walk order, and a name's key (hash, stored length, cut) measured against
// the name limit of its table.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Powers of 31 and of its inverse modulo 2^32 (31 is odd, so it has one), for the
// hash of a block of bytes.
constexpr uint32_t power_of_31(unsigned k) {
  uint32_t p = 1;
  for (unsigned i = 0; i < k; ++i) p *= 31u;
  return p;
}

constexpr uint32_t inverse_of_31() {
  uint32_t x = 31u;  // right in the low five bits; each step doubles them
  for (int i = 0; i < 5; ++i) x *= 2u - 31u * x;
  return x;
}

static_assert(inverse_of_31() * 31u == 1u, "31 times its inverse is 1 modulo 2^32");

// up[k] = 31^k and down[k] = 31^-k modulo 2^32, for k from 0 to 16.
struct powers_of_31 {
  uint32_t up[17];
  uint32_t down[17];
  constexpr powers_of_31() : up(), down() {
    up[0] = 1;
    down[0] = 1;
    for (int k = 1; k <= 16; ++k) {
      up[k] = up[k - 1] * 31u;
      down[k] = down[k - 1] * inverse_of_31();
    }
  }
};

constexpr powers_of_31 powers31;

#if defined(__SSE2__)
// The chain hash of the sixteen bytes of v, taken as signed: pairs of bytes as c*31 + d
// (one multiply-add of 16-bit lanes), then the eight pairs weighted by powers of 961.
inline uint32_t block_hash(__m128i v) {
  const __m128i sign = _mm_cmpgt_epi8(_mm_setzero_si128(), v);
  const __m128i pairs = _mm_set_epi16(1, 31, 1, 31, 1, 31, 1, 31);
  const __m128i low = _mm_madd_epi16(_mm_unpacklo_epi8(v, sign), pairs);   // pairs 0 to 3
  const __m128i high = _mm_madd_epi16(_mm_unpackhi_epi8(v, sign), pairs);  // pairs 4 to 7
  constexpr uint32_t w0 = power_of_31(14), w1 = power_of_31(12), w2 = power_of_31(10),
                     w3 = power_of_31(8), w4 = power_of_31(6), w5 = power_of_31(4),
                     w6 = power_of_31(2), w7 = 1;
  const auto lanes = [](uint32_t a, uint32_t b) {
    return _mm_set_epi32(0, static_cast<int>(b), 0, static_cast<int>(a));
  };
  __m128i sum = _mm_mul_epu32(low, lanes(w0, w2));
  sum = _mm_add_epi64(sum, _mm_mul_epu32(_mm_srli_epi64(low, 32), lanes(w1, w3)));
  sum = _mm_add_epi64(sum, _mm_mul_epu32(high, lanes(w4, w6)));
  sum = _mm_add_epi64(sum, _mm_mul_epu32(_mm_srli_epi64(high, 32), lanes(w5, w7)));
  return static_cast<uint32_t>(_mm_cvtsi128_si32(sum)) +
         static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(sum, 8)));
}

// The hash h carried on over the first rest bytes of v (rest below 16). The block's
// bytes past them count as zero; they shift the hash by 31^(16 - rest), which the
// inverse takes back.
inline uint32_t hash_block_start(uint32_t h, __m128i v, size_t rest) {
  const __m128i index = _mm_set_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
  const __m128i kept = _mm_cmplt_epi8(index, _mm_set1_epi8(static_cast<char>(rest)));
  return h * powers31.up[rest] + block_hash(_mm_and_si128(v, kept)) * powers31.down[16 - rest];
}
#endif

// move_hashing for a name in a field that ends at field_end, with dst and src both in
// it: sixteen bytes a step wherever the step's block lies wholly inside the field.
// The last step may write the bytes that follow the name in its block (the field's
// own bytes, before field_end); the caller ends the name with its NUL after the move.
inline uint32_t move_hashing_in_field(char* dst, const char* src, size_t length,
                                      const char* field_end) {
#if defined(__SSE2__)
  constexpr uint32_t step = powers31.up[16];
  uint32_t h = 0;
  size_t i = 0;
  for (; i + 16 <= length; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), v);
    h = h * step + block_hash(v);
  }
  const size_t rest = length - i;
  if (rest == 0) return h;
  if (field_end - (src + i) < 16) return h * powers31.up[rest] + move_hashing(dst + i, src + i, rest);
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), v);
  return hash_block_start(h, v, rest);
#else
  (void)field_end;
  return move_hashing(dst, src, length);
#endif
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
