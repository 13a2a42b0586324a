// The exports' carrying of log bytes as UTF-8: valid sequences kept, any other byte
// read as Latin-1.
#include "report/export_text.h"

namespace {

// The length of the valid UTF-8 sequence at p (the shortest form, no surrogate, at
// most U+10FFFF), or 0 when the byte at p does not start one.
size_t valid_sequence(const unsigned char* p) {
  const unsigned char c = p[0];
  if (c < 0x80) return 1;
  auto follows = [](unsigned char b) { return (b & 0xC0) == 0x80; };
  if (c >= 0xC2 && c <= 0xDF) return follows(p[1]) ? 2 : 0;
  if (c >= 0xE0 && c <= 0xEF) {
    const unsigned char lo = c == 0xE0 ? 0xA0 : 0x80;  // no overlong form
    const unsigned char hi = c == 0xED ? 0x9F : 0xBF;  // no surrogate
    return p[1] >= lo && p[1] <= hi && follows(p[2]) ? 3 : 0;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    const unsigned char lo = c == 0xF0 ? 0x90 : 0x80;  // no overlong form
    const unsigned char hi = c == 0xF4 ? 0x8F : 0xBF;  // at most U+10FFFF
    return p[1] >= lo && p[1] <= hi && follows(p[2]) && follows(p[3]) ? 4 : 0;
  }
  return 0;
}

}  // namespace

size_t carry_utf8(const char* text, char* out, size_t out_size) {
  if (out_size == 0) return 0;
  size_t used = 0;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text ? text : "");
  while (*p != '\0') {
    // A NUL ends the text before any follower is read, so a sequence cut by it is
    // not valid and its first byte is carried alone.
    const size_t n = valid_sequence(p);
    const size_t length = n != 0 ? n : 2;
    if (used + length >= out_size) break;
    if (n != 0) {
      for (size_t i = 0; i < n; ++i) out[used++] = static_cast<char>(p[i]);
      p += n;
    } else {
      out[used++] = static_cast<char>(0xC0 | (*p >> 6));
      out[used++] = static_cast<char>(0x80 | (*p & 0x3F));
      ++p;
    }
  }
  out[used] = '\0';
  return used;
}
