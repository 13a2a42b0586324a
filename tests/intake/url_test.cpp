/*
 * Pins down how URL text is read byte by byte: percent escapes, the characters a URL may keep, and
 * single hex digits. Each test feeds inputs with known results, malformed ones included. Bytes
 * above 127 are tried both as positive values and as negative ones from a signed char.
 */
#include "intake/url.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(DecodePercent, EscapesGivingPrintableAsciiOnly) {
  // A missing or wrong second digit counts as 0: "x%4" gives 0x40, '@', and "%2z" gives 0x20, a
  // blank.
  const std::pair<std::string, std::string> cases[] = {
      {"%20", " "},          {"%2F", "/"},
      {"%7E", "~"},          {"%7F", "_"},
      {"%0A", "%0A"},        {"%%41", "%A"},
      {"a%2Fb%7ec", "a/b~c"}, {"100%", "100%"},
      {"%g1", "%g1"},        {"x%4", "x@"},
      {"%2z", " "},          {"", ""},
      {"%8A", "%8A"},
  };
  for (const auto& c : cases) {
    // Decoding happens in place, so each input needs a writable, null-terminated copy.
    std::vector<char> buffer(c.first.begin(), c.first.end());
    buffer.push_back('\0');
    EXPECT_EQ(decode_percent(buffer.data()), buffer.data());
    EXPECT_EQ(std::string(buffer.data()), c.second) << "input \"" << c.first << "\"";
  }
  EXPECT_EQ(decode_percent(nullptr), nullptr);
}

TEST(UrlCharOk, AllowedSetOnly) {
  for (int c : {'a', 'z', 'A', 'Z', '0', '9', ':', '/', '\\', '.', '-', '_', '@', '~'}) {
    EXPECT_EQ(url_char_ok(c), 1) << "char " << c;
  }
  for (int c : {'?', '=', '&', '%', '+', ' ', '#', '"', '\0'}) {
    EXPECT_EQ(url_char_ok(c), 0) << "char " << c;
  }
  for (int c = 128; c < 256; ++c) EXPECT_EQ(url_char_ok(c), 0) << "byte " << c;
  EXPECT_EQ(url_char_ok(static_cast<signed char>('\xe9')), 0);
}

TEST(HexDigitValue, DigitsAndTheOffsetRule) {
  EXPECT_EQ(hex_digit_value('0'), 0);
  EXPECT_EQ(hex_digit_value('9'), 9);
  EXPECT_EQ(hex_digit_value('A'), 10);
  EXPECT_EQ(hex_digit_value('F'), 15);
  EXPECT_EQ(hex_digit_value('a'), 10);
  EXPECT_EQ(hex_digit_value('f'), 15);
  EXPECT_EQ(hex_digit_value('W'), 0);
  EXPECT_EQ(hex_digit_value('X'), 1);
  EXPECT_EQ(hex_digit_value('g'), 0);
  EXPECT_EQ(hex_digit_value(0xe9), 0);
  EXPECT_EQ(hex_digit_value(static_cast<signed char>('\xe9')), 0);
}

}  // namespace
