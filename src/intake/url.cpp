// The text helpers of the record step: the allowed URL characters and in-place %xx
// decoding. Decoding never allocates and never reads past the terminator of its text.
#include "intake/url.h"

#include <cstring>

int hex_digit_value(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  int value = c - 87;
  return (value >= 0 && value <= 15) ? value : 0;
}

char* decode_percent(char* text) {
  if (text == nullptr) return nullptr;
  // Everything before the first '%' stays as it is.
  char* first = std::strchr(text, '%');
  if (first == nullptr) return text;
  const char* in = first;
  char* out = first;
  while (*in != '\0') {
    if (in[0] == '%' && in[1] >= '2' && in[1] <= '7') {
      int value = 16 * hex_digit_value(in[1]);
      if (in[2] == '\0') {
        // The text ends after the first digit: write what it gives and stop.
        *out++ = static_cast<char>(value);
        in += 2;
        break;
      }
      value += hex_digit_value(static_cast<unsigned char>(in[2]));
      in += 3;
      *out++ = (value == 127) ? '_' : static_cast<char>(value);
    } else {
      *out++ = *in++;
    }
  }
  *out = '\0';
  return text;
}
