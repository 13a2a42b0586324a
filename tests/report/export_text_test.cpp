// The exports' carrying of log bytes as UTF-8: valid sequences kept, every other byte
// as its Latin-1 code point, and the cut at a whole character.
#include "report/export_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(CarryUtf8, KeepsValidSequencesAndReadsEveryOtherByteAsLatin1) {
  struct Case {
    const char* what;
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"ASCII and markup", "a\"b,c</script>\r\n", "a\"b,c</script>\r\n"},
      {"two, three and four bytes", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"},
      {"Latin-1 letters", "Gr\xfc\xdf", "Gr\xc3\xbc\xc3\x9f"},
      {"a lone follower and bytes never in UTF-8", "\x80\xff\xfe", "\xc2\x80\xc3\xbf\xc3\xbe"},
      {"an overlong slash", "\xc0\xaf", "\xc3\x80\xc2\xaf"},
      {"an overlong three-byte form", "\xe0\x80\xaf", "\xc3\xa0\xc2\x80\xc2\xaf"},
      {"a surrogate", "\xed\xa0\x80", "\xc3\xad\xc2\xa0\xc2\x80"},
      {"beyond U+10FFFF", "\xf4\x90\x80\x80", "\xc3\xb4\xc2\x90\xc2\x80\xc2\x80"},
      {"a sequence cut by the end", "a\xe2\x82", "a\xc3\xa2\xc2\x82"},
      {"a start byte before ASCII", "\xc3(", "\xc3\x83("},
  };
  for (const Case& c : cases) {
    char out[64];
    const size_t n = carry_utf8(c.in.c_str(), out, sizeof out);
    EXPECT_EQ(std::string(out, n), c.out) << c.what;
    EXPECT_EQ(out[n], '\0') << c.what;
  }
}

TEST(CarryUtf8, CutsAtAWholeCharacterAndNeverOverruns) {
  char out[8];
  std::memset(out, 'X', sizeof out);
  // Six bytes fit with the terminator; the seventh byte would need two.
  EXPECT_EQ(carry_utf8("abcdef\xe9", out, 8), 6u);
  EXPECT_STREQ(out, "abcdef");
  EXPECT_EQ(carry_utf8("abcde\xe9", out, 8), 7u);
  EXPECT_STREQ(out, "abcde\xc3\xa9");
  EXPECT_EQ(carry_utf8("ab\xf0\x9f\x98\x80", out, 6), 2u);  // the emoji needs 4 of 5
  EXPECT_STREQ(out, "ab");
  EXPECT_EQ(carry_utf8(nullptr, out, 8), 0u);
  EXPECT_EQ(carry_utf8("abc", out, 1), 0u);
  EXPECT_STREQ(out, "");
  EXPECT_EQ(carry_utf8("abc", out, 0), 0u);
}

}  // namespace
