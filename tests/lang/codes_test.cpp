// Lookup tables: status-code index, domain keys, host-to-country lookup and the
// shape of the counting tables (English edition texts).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "lang/codes.h"
#include "stats/tallies.h"

namespace {

// The statuses sit at the edges of the listed runs: 305 and 307 have rows 15 and 16 while 306
// between them has none, and 417 is the last of the 4xx run, so 418 falls to entry 0. Zero and
// negative values must not index the table either.
TEST(ResponseIndex, MapsListedCodesAndSendsTheRestToEntryZero) {
  struct Case {
    int status;
    int index;
  };
  const Case cases[] = {
      {100, 1},  {101, 2},  {200, 3},  {206, 9},  {300, 10}, {305, 15}, {307, 16},
      {400, 17}, {404, 21}, {417, 34}, {500, 35}, {505, 40}, {306, 0},  {418, 0},
      {999, 0},  {0, 0},    {-1, 0},   {99, 0},   {102, 0},  {199, 0},  {207, 0},
      {299, 0},  {308, 0},  {399, 0},  {499, 0},  {506, 0},  {-404, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(response_index(c.status), c.index) << c.status;
}

// response_status undoes response_index on every row and on every status the table
// lists; entry 0 and indexes outside the table have no status.
TEST(ResponseStatus, IsTheInverseOfResponseIndex) {
  for (int index = 1; index < response_count; ++index)
    EXPECT_EQ(response_index(response_status(index)), index) << index;
  // The range takes in every listed status and its unlisted neighbours. Unlisted ones are skipped
  // because they share entry 0, which cannot lead back to the status it came from.
  for (int status = -1; status <= 1000; ++status) {
    if (response_index(status) != 0) {
      EXPECT_EQ(response_status(response_index(status)), status) << status;
    }
  }
  // response_count is the first index past the last row, so this catches a bound that is off by
  // one.
  for (int index : {0, -1, response_count, 1000}) EXPECT_EQ(response_status(index), 0) << index;
}

TEST(ResponseIndex, EveryListedCodeLandsOnTheRowNamingIt) {
  // 307 is added by hand because 306, between it and the run 300 to 305, has no row.
  std::vector<int> codes = {100, 101, 307};
  for (int s = 200; s <= 206; ++s) codes.push_back(s);
  for (int s = 300; s <= 305; ++s) codes.push_back(s);
  for (int s = 400; s <= 417; ++s) codes.push_back(s);
  for (int s = 500; s <= 505; ++s) codes.push_back(s);
  // The runs give 3 + 7 + 6 + 18 + 6 = 40 codes, and entry 0 makes up the rest of response_count.
  // A row added to the table without its code here stops the test.
  ASSERT_EQ(codes.size(), static_cast<size_t>(response_count - 1));
  for (int s : codes) {
    const std::string prefix = "Code " + std::to_string(s) + " - ";
    const char* text = response_table[response_index(s)].text;
    ASSERT_NE(text, nullptr) << s;
    EXPECT_EQ(std::string(text).compare(0, prefix.size(), prefix), 0) << s << ": " << text;
  }
  EXPECT_STREQ(response_table[21].text, "Code 404 - Not Found");
  EXPECT_STREQ(response_table[0].text, "Undefined response code");
  EXPECT_STREQ(response_table[40].text, "Code 505 - HTTP Version Not Supported");
}

// A character counts as its byte less 96 and moves 5 bits for each character after it: "de" is 4 *
// 32 + 5 = 133, "com" is 3 * 1024 + 15 * 32 + 13 = 3565. Shift amounts wrap at 32, so a shift of
// 35 acts as 3.
TEST(CountryKey, FollowsTheBase32RuleWithWrappingShifts) {
  struct Case {
    const char* text;
    int32_t key;
  };
  const Case cases[] = {
      {"", 0},
      {"com", 3565},
      {"de", 133},
      {"arpa", 51713},
      {"nato", 460431},
      {"museum", 458856109},
      {"abcdefg", 1144132807},      // 'a' shifted by 30
      {"abcdefghi", -934076903},    // 'c' by 30 wraps, 'b' by 3, 'a' by 8
      {"\xe4", -124},               // bytes are signed
  };
  for (const Case& c : cases) EXPECT_EQ(country_key(c.text), c.key) << c.text;
  // This fails the build, not the run, if country_key can no longer be evaluated by the compiler.
  static_assert(country_key("de") == 133, "usable at compile time");
}

TEST(CountryTable, RowsCarryDomainKeysInOrderAndStartEmpty) {
  EXPECT_STREQ(country_domains[0], "");
  EXPECT_EQ(country_table[0].key, 0);
  const char* generic[] = {"com", "edu", "gov", "int", "mil", "net", "org", "arpa", "nato"};
  for (int i = 1; i <= 9; ++i) EXPECT_STREQ(country_domains[i], generic[i - 1]) << i;
  EXPECT_STREQ(country_domains[10], "ad");
  EXPECT_STREQ(country_domains[63], "de");
  EXPECT_STREQ(country_domains[252], "zw");
  for (int i = 0; i < country_count; ++i) {
    EXPECT_EQ(country_table[i].key, country_key(country_domains[i])) << i;
    // EXPECT_EQ on two char pointers compares addresses, so the row must point at the very string
    // in country_names; an equal copy would fail.
    EXPECT_EQ(country_table[i].text, country_names[i]) << i;
    EXPECT_EQ(country_table[i].count, 0u) << i;
    EXPECT_EQ(country_table[i].files, 0u) << i;
    EXPECT_EQ(country_table[i].bytes, 0.0) << i;
    // Rows 1 to 9 are outside the key order: "nato" in row 9 has key 460431, "ad" in row 10 only
    // 36. The first pair compared is therefore rows 10 and 11, and the strict comparison also
    // rules out two rows with one key.
    if (i >= 11) {
      EXPECT_LT(country_table[i - 1].key, country_table[i].key) << i;
      EXPECT_EQ(std::strlen(country_domains[i]), 2u) << i;
    }
  }
  for (int i = 0; i < response_count; ++i) EXPECT_EQ(response_table[i].count, 0u) << i;
}

TEST(CountryIndex, PlacesHostsByTheirLastLabel) {
  struct Case {
    const char* host;
    int index;
  };
  // Entry 0 answers for several different reasons: no dot at all ("de"), nothing before the dot
  // (".de"), an empty last label ("host."), a label starting with a digit, capital letters, which
  // are not folded, and a label with no row ("host.museum").
  const Case cases[] = {
      {"x.de", 63},          {"www.example.com", 1}, {"a.b.sb", 195},   {"gw.army.mil", 5},
      {"host.arpa", 8},      {"hq.nato", 9},         {"first.ad", 10},  {"last.zw", 252},
      {"X.DE", 0},           {"x.De", 0},            {"1.2.3.4", 0},    {"host.9de", 0},
      {"localhost", 0},      {"", 0},                {".de", 0},        {"host.", 0},
      {"host.xx", 0},        {"host.museum", 0},     {"de", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(country_index(c.host), c.index) << c.host;
  EXPECT_STREQ(country_table[country_index("x.de")].text, "Germany");
  EXPECT_STREQ(country_table[country_index("a.b.sb")].text, "Solomon Islands");
}

// The lookup must agree with a plain scan for the first row with an equal key,
// including texts whose key collides with a row by accident.
int first_row_with_key(const char* host) {
  const char* dot = std::strrchr(host, '.');
  if (dot == nullptr || dot == host || (dot[1] >= '0' && dot[1] <= '9')) return 0;
  const int32_t key = country_key(dot + 1);
  // Scanning upwards from row 0 makes the lowest row win when keys are equal. An empty label has
  // key 0 and so stops at entry 0 at once.
  for (int i = 0; i < country_count; ++i)
    if (country_table[i].key == key) return i;
  return 0;
}

TEST(CountryIndex, AgreesWithFirstMatchingRowScan) {
  std::vector<std::string> hosts;
  for (int i = 0; i < country_count; ++i) {
    std::string d = country_domains[i];
    hosts.push_back("h." + d);
    std::string upper = d;
    // Taking 32 from a lower-case ASCII letter gives its capital.
    for (char& ch : upper) ch = static_cast<char>(ch - 32);
    hosts.push_back("h." + upper);
    hosts.push_back("h." + d + "x");
  }
  hosts.push_back("h.`");       // key 0 like entry 0
  hosts.push_back("h.c%");      // key of an unlisted value
  hosts.push_back("h.\xe4\xf6");
  // The fixed seed gives the same 2000 hosts on every run, so a failure can be repeated.
  unsigned seed = 12345;
  for (int n = 0; n < 2000; ++n) {
    std::string h = "h.";
    seed = seed * 1103515245u + 12345u;
    int len = 1 + static_cast<int>((seed >> 16) % 4);
    for (int k = 0; k < len; ++k) {
      seed = seed * 1103515245u + 12345u;
      // The characters run from space to '~', dots and digits included. A dot drawn here moves the
      // start of the last label, and one drawn last leaves that label empty.
      h += static_cast<char>(' ' + ((seed >> 16) % 95));
    }
    hosts.push_back(h);
  }
  for (const std::string& h : hosts)
    EXPECT_EQ(country_index(h.c_str()), first_row_with_key(h.c_str())) << h;
}

// A country code finds the row of the domain label of the same two letters, except
// gb, which joins uk; anything but two lower-case letters finds entry 0.
TEST(CountryIndexOfCode, FindsTheRowOfEveryTwoLetterDomainAndSendsGbToUk) {
  // The row is looked up by its label, so the test does not depend on its number; 0 means not
  // found.
  int uk = 0;
  for (int i = 0; i < country_count; ++i)
    if (std::strcmp(country_domains[i], "uk") == 0) uk = i;
  ASSERT_NE(uk, 0);
  for (int i = 10; i < country_count; ++i) {
    const char* code = country_domains[i];
    EXPECT_EQ(country_index_of_code(code), std::strcmp(code, "gb") == 0 ? uk : i) << code;
  }
  // The list mixes well-formed codes without a row ("zz"), labels that have a row but not two
  // letters ("com", "net"), capitals, and '`' and '{', the characters just before 'a' and just
  // after 'z'.
  const char* const none[] = {"zz", "xk", "eu", "", "d", "com", "net", "deu", "DE", "De", "1e", "d-",
                              "äö", "`a", "{a"};
  for (const char* code : none) EXPECT_EQ(country_index_of_code(code), 0) << code;
  // A null pointer is accepted as input and counts as an unknown code.
  EXPECT_EQ(country_index_of_code(nullptr), 0);
  EXPECT_STREQ(country_table[country_index_of_code("gb")].text, "United Kingdom");
}

}  // namespace
