// Site masking: each kind of name, canonical IPv6 output, and hostile texts that must
// come out as the fixed mark rather than partly unmasked.
#include "stats/site_mask.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

std::string masked(const std::string& name) {
  char buffer[64];
  std::memset(buffer, 'x', sizeof buffer);
  std::memcpy(buffer, name.data(), name.size());
  buffer[name.size()] = '\0';
  const size_t length = mask_site(buffer, name.size(), sizeof buffer);
  EXPECT_EQ(length, std::strlen(buffer)) << name;
  return std::string(buffer, length);
}

TEST(SiteMask, EachKindOfName) {
  const struct {
    const char* name;
    const char* expected;
  } cases[] = {
      {"192.0.2.77", "192.0.2.0"},
      {"10.20.30.0", "10.20.30.0"},
      {"255.255.255.255", "255.255.255.0"},
      {"2001:db8:abcd:12:34:56:78:9a", "2001:db8:abcd::"},
      {"2001:0db8:0000:ffff::1", "2001:db8::"},
      {"2001:db8:1::", "2001:db8:1::"},
      {"::1", "::"},
      {"fe80::1%eth0", "fe80::"},
      {"[2001:db8:5:6::7]", "2001:db8:5::"},
      {"::ffff:198.51.100.23", "198.51.100.0"},
      {"::ffff:c633:6417", "198.51.100.0"},
      {"dsl-77-1.pool.example.net", "pool.example.net"},
      {"a.b.example.co.uk", "b.example.co.uk"},
      {"www.example.org.", "example.org."},
      {"example.com", "example.com"},
      {"localhost", "localhost"},
      {"_gateway", "_gateway"},
  };
  for (const auto& c : cases) EXPECT_EQ(masked(c.name), c.expected) << c.name;
}

// Texts that are neither an address nor a host name keep nothing of themselves: an
// address in an unusual form must not pass as a name with its first label dropped.
TEST(SiteMask, AnythingElseBecomesTheMark) {
  const char* const cases[] = {
      "",
      "-",
      "010.001.002.003",     // leading zeros: no address for inet_pton
      "1.2.3.4:8080",        // a port
      "300.2.3.4",           // an octet out of range
      "1.2.3",               // all labels digits
      "2001:db8::1::2",      // two gaps
      "[2001:db8::1",        // an open bracket
      "[::1]x",              // text after the bracket
      "host..example.com",   // an empty label
      ".example.com",
      "evil<script>.example.com",
      "a.b.c.d\xc3\xa9.com",
      "1:2:3:4:5:6:7:8:9",
  };
  for (const char* c : cases) EXPECT_EQ(masked(c), masked_unknown_site) << c;
  EXPECT_EQ(masked(std::string(63, 'a')), std::string(63, 'a'));
  EXPECT_EQ(masked("a.b." + std::string(59, 'c')), "b." + std::string(59, 'c'));
}

}  // namespace
