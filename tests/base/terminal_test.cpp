// The conversion of the terminal streams: ISO 8859-1 bytes become UTF-8, well-formed
// UTF-8 keeps its bytes, a sequence cut short at the end counts as ISO 8859-1.
#include "base/terminal.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string converted(const std::string& text) {
  std::string out(2 * text.size(), '\0');
  out.resize(latin1_to_terminal(text.data(), text.size(), &out[0]));
  return out;
}

TEST(Terminal, Latin1BecomesUtf8AndUtf8StaysAsItIs) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"plain text\n", "plain text\n"},
      {"f\xfcr", "f\xc3\xbcr"},                               // 0xFC begins no sequence
      {"Eintr\xe4ge", "Eintr\xc3\xa4ge"},                     // a lead byte before ASCII
      {"\xdc" "berlang", "\xc3\x9c" "berlang"},
      {"Stra\xdf" "e \xf6", "Stra\xc3\x9f" "e \xc3\xb6"},
      {"m\xc3\xbcll.log", "m\xc3\xbcll.log"},                 // already UTF-8
      {"\xe2\x82\xac \xf0\x9f\x98\x80", "\xe2\x82\xac \xf0\x9f\x98\x80"},
      {"end \xe4", "end \xc3\xa4"},                           // cut short at the end
      {"\xe2\x82", "\xc3\xa2\xc2\x82"},
      {"\xc0\xaf", "\xc3\x80\xc2\xaf"},                       // an overlong form is no UTF-8
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.in));
    EXPECT_EQ(converted(c.in), c.out);
  }
}

}  // namespace
