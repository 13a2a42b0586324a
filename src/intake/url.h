// Two text helpers of the record step: the characters a URL may hold and in-place
// %xx decoding. No allocation.
#pragma once

// 1 for ASCII letters, digits and ":/\\.-_@~"; 0 for everything else. constexpr, so
// that tables built from it are made when compiling.
constexpr int url_char_ok(int c) {
  if (c >= 'a' && c <= 'z') return 1;
  if (c >= 'A' && c <= 'Z') return 1;
  if (c >= '0' && c <= '9') return 1;
  switch (c) {
    case ':':
    case '/':
    case '\\':
    case '.':
    case '-':
    case '_':
    case '@':
    case '~':
      return 1;
    default:
      return 0;
  }
}

// Value of a hexadecimal digit: 0-9, A-F give 0-15, other c gives c-87 if that lies
// in 0..15, else 0.
int hex_digit_value(int c);

// Decodes %xx escapes of text in place (only escapes that give printable ASCII;
// value 127 becomes '_'); returns text (nullptr for nullptr).
char* decode_percent(char* text);
