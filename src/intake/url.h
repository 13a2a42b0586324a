// Two text helpers of the record step: the characters a URL may hold and in-place
// %xx decoding. No allocation.
#pragma once

// 1 for ASCII letters, digits and ":/\\.-_@~"; 0 for everything else.
int url_char_ok(int c);

// Value of a hexadecimal digit: 0-9, A-F give 0-15, other c gives c-87 if that lies
// in 0..15, else 0.
int hex_digit_value(int c);

// Decodes %xx escapes of text in place (only escapes that give printable ASCII;
// value 127 becomes '_'); returns text (nullptr for nullptr).
char* decode_percent(char* text);
