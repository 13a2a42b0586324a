// The country database: site names read as addresses, the entry each address is
// counted in (networks in and out of the database, neighbours in different networks,
// the gb row, codes without an entry, malformed records, host names beside addresses),
// the lookups that addresses of one /24 or /48 share, and databases that cannot be
// used. The databases are written by mmdb_writer.h.
#include <arpa/inet.h>
#include <algorithm>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "report/countries.h"
#include "summary/geoip.h"
#include "summary/mmdb_writer.h"
#include "report/page_fixture.h"

namespace report_test {
namespace {

// The row of a domain code, found by reading the table.
int row_of(const char* code) {
  for (int i = 0; i < country_count; ++i)
    if (std::strcmp(country_domains[i], code) == 0) return i;
  return -1;
}

const int unresolved = 0;
const int commercial = row_of("com");
const int germany = row_of("de");
const int france = row_of("fr");
const int great_britain = row_of("gb");  // only hosts under .gb
const int japan = row_of("jp");
const int united_kingdom = row_of("uk");

TEST(ReadSiteAddress, TakesStrictIPv4AndIPv6AndReadsMappedOnesAsIPv4) {
  struct Case {
    const char* name;
    address_kind kind;
    uint32_t v4;
    uint64_t high;
    uint64_t low;
  };
  const Case cases[] = {
      {"1.2.3.4", address_kind::v4, 0x01020304u, 0, 0},
      {"0.0.0.0", address_kind::v4, 0, 0, 0},
      {"255.255.255.255", address_kind::v4, 0xFFFFFFFFu, 0, 0},
      {"10.0.200.9", address_kind::v4, 0x0A00C809u, 0, 0},
      {"256.1.1.1", address_kind::none, 0, 0, 0},
      {"1.2.3.1000", address_kind::none, 0, 0, 0},
      {"01.2.3.4", address_kind::none, 0, 0, 0},
      {"1.2.3", address_kind::none, 0, 0, 0},
      {"1.2.3.4.5", address_kind::none, 0, 0, 0},
      {"1.2.3.4.", address_kind::none, 0, 0, 0},
      {"1..3.4", address_kind::none, 0, 0, 0},
      {" 1.2.3.4", address_kind::none, 0, 0, 0},
      {"+1.2.3.4", address_kind::none, 0, 0, 0},
      {"1.2.3.4a", address_kind::none, 0, 0, 0},
      {"1.2.3.4.example.com", address_kind::none, 0, 0, 0},
      {"", address_kind::none, 0, 0, 0},
      {"www.example.de", address_kind::none, 0, 0, 0},
      {"2001:db8::1", address_kind::v6, 0, 0x20010DB800000000u, 1},
      {"::1", address_kind::v6, 0, 0, 1},
      {"2001:DB8:0:0:0:0:0:FFFF", address_kind::v6, 0, 0x20010DB800000000u, 0xFFFF},
      {"::ffff:1.2.3.4", address_kind::v4, 0x01020304u, 0, 0},
      {"::ffff:0102:0304", address_kind::v4, 0x01020304u, 0, 0},
      {"1.2.3.4:80", address_kind::none, 0, 0, 0},
      {"fe80::1%eth0", address_kind::none, 0, 0, 0},
      {"2001:db8::g", address_kind::none, 0, 0, 0},
      {"[2001:db8::1]", address_kind::none, 0, 0, 0},
      {"2001:db8:1:2:3:4:5:6:7", address_kind::none, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const site_address a = read_site_address(c.name);
    EXPECT_EQ(a.kind, c.kind) << c.name;
    if (a.kind == address_kind::v4) {
      EXPECT_EQ(a.v4, c.v4) << c.name;
    } else if (a.kind == address_kind::v6) {
      EXPECT_EQ(a.v6_high, c.high) << c.name;
      EXPECT_EQ(a.v6_low, c.low) << c.name;
    }
  }
}

uint32_t v4(int a, int b, int c, int d) {
  return static_cast<uint32_t>(a) << 24 | static_cast<uint32_t>(b) << 16 |
         static_cast<uint32_t>(c) << 8 | static_cast<uint32_t>(d);
}

struct v6_net {
  uint8_t bytes[16];
};

// 2001:db8:<third>::/48.
v6_net v6_48(int third) {
  v6_net n = {{0x20, 0x01, 0x0d, 0xb8, static_cast<uint8_t>(third >> 8), static_cast<uint8_t>(third & 255)}};
  return n;
}

// The networks of the tests: neighbours with different answers, a code without an
// entry, malformed records and one IPv6 network.
std::string test_database(int ip_version, int record_size = 24) {
  using namespace mmdb_writer;
  database db;
  db.ip_version = ip_version;
  db.record_size = record_size;
  db.insert_v4(v4(1, 2, 3, 0), 24, country_record("DE"));
  db.insert_v4(v4(81, 0, 0, 0), 8, country_record("GB"));
  db.insert_v4(v4(81, 2, 0, 0), 16, country_record("JP"));  // inside the wider GB network
  db.insert_v4(v4(10, 0, 0, 0), 25, country_record("FR"));
  db.insert_v4(v4(10, 0, 0, 128), 25, country_record("de"));
  db.insert_v4(v4(10, 0, 2, 0), 24, country_record("XK"));  // no entry of its own
  db.insert_v4(v4(10, 0, 3, 0), 32, map({{"country", map({{"iso_code", u32(63)}})}}));
  db.insert_v4(v4(10, 0, 3, 1), 32, country_record("DEU"));
  db.insert_v4(v4(10, 0, 3, 2), 32, map({{"country", text("DE")}}));
  db.insert_v4(v4(10, 0, 3, 3), 32, country_record("d\xc3\xa9"));
  db.insert_v4(v4(10, 0, 3, 4), 32, map({{"registered_country", map({{"iso_code", text("DE")}})}}));
  db.insert_v4(v4(10, 0, 3, 5), 32, country_record("1e"));
  if (ip_version == 6) {
    db.insert_v6(v6_48(1).bytes, 48, country_record("FR"));
    db.insert_v6(v6_48(2).bytes, 48, country_record("JP"));
  }
  return db.build();
}

class CountryDatabase : public PageTest {
 protected:
  void TearDown() override {
    geoip_close();
    PageTest::TearDown();
  }

  static void write(const std::string& name, const std::string& bytes) {
    std::ofstream out(name, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

  struct placed {
    const char* name;
    int entry;
  };

  // Adds each site with its own bit as hits, sums them through the month summary and
  // compares every entry with the bits of the sites expected in it.
  template <size_t n>
  void expect_entries(const placed (&sites)[n]) {
    static_assert(n <= 31, "one bit per site");
    uint32_t bit = 1;
    uint32_t expected[country_count] = {};
    for (const placed& s : sites) {
      site(s.name, bit, bit, bit);
      expected[s.entry] += bit;
      bit <<= 1;
    }
    total_hits = total_files = bit - 1;
    total_bytes = bit - 1;
    capture([] { write_top_countries(build_month_summary()); });
    for (int i = 0; i < country_count; ++i) {
      EXPECT_EQ(country_table[i].count, expected[i]) << "entry " << i;
      EXPECT_EQ(country_table[i].files, expected[i]) << "entry " << i;
      EXPECT_EQ(country_table[i].bytes, expected[i]) << "entry " << i;
    }
  }
};

TEST_F(CountryDatabase, AddressesGoToTheirNetworksCountryAndHostNamesKeepTheirDomain) {
  const placed sites[] = {
      {"1.2.3.4", germany},
      {"1.2.3.255", germany},
      {"1.2.4.0", unresolved},            // just past the network
      {"1.2.2.255", unresolved},          // just before it
      {"81.1.1.1", united_kingdom},       // GB shares the row of .uk
      {"81.2.9.9", japan},                // the narrower network inside it
      {"81.3.0.0", united_kingdom},
      {"10.0.0.127", france},
      {"10.0.0.128", germany},            // the neighbour network, lower-case code
      {"10.0.1.1", unresolved},
      {"10.0.2.7", unresolved},           // XK: no entry of its own
      {"10.0.3.0", unresolved},           // iso_code a number
      {"10.0.3.1", unresolved},           // three letters
      {"10.0.3.2", unresolved},           // country a text, not a map
      {"10.0.3.3", unresolved},           // not two ASCII letters
      {"10.0.3.4", unresolved},           // only a registered country
      {"10.0.3.5", unresolved},           // a digit
      {"::ffff:1.2.3.9", germany},        // IPv4-mapped
      {"2001:db8:1::5", france},
      {"2001:db8:1:ffff:ffff:ffff:ffff:ffff", france},
      {"2001:db8:2::", japan},
      {"2001:db8:3::1", unresolved},      // outside every network
      {"::1", unresolved},
      {"www.example.de", germany},
      {"host.example.uk", united_kingdom},
      {"host.example.gb", great_britain},
      {"shop.example.com", commercial},
      {"localhost", unresolved},
      {"1.2.3.4.example.com", commercial},
      {"01.2.3.4", unresolved},           // not an address: the domain rule
  };
  write("country.mmdb", test_database(6));
  ASSERT_TRUE(geoip_open("country.mmdb"));
  expect_entries(sites);
}

TEST_F(CountryDatabase, EveryRecordSizeGivesTheSameEntries) {
  const placed sites[] = {
      {"1.2.3.4", germany},        {"1.2.4.0", unresolved},  {"81.2.0.1", japan},
      {"81.200.0.1", united_kingdom}, {"10.0.0.5", france},  {"10.0.0.200", germany},
      {"2001:db8:2::9", japan},    {"2001:db8:4::", unresolved}, {"example.fr", france},
  };
  for (int record_size : {24, 28, 32}) {
    SCOPED_TRACE(record_size);
    clear_month_data();
    write("country.mmdb", test_database(6, record_size));
    ASSERT_TRUE(geoip_open("country.mmdb"));
    expect_entries(sites);
  }
}

// Thousands of addresses over many small networks, spread over every part of the site
// table: the sums in address order with the remembered networks give what one fresh
// lookup per address gives.
TEST_F(CountryDatabase, ManyAddressesAgreeWithOneLookupEach) {
  const char* const codes[] = {"DE", "GB", "FR", "JP", "US", "XK", "AT"};
  mmdb_writer::database db;
  uint64_t seed = 7;
  auto next = [&seed] {
    seed = seed * 6364136223846793005u + 1442695040888963407u;
    return static_cast<uint32_t>(seed >> 32);
  };
  // Aligned blocks of /20 to /30 across 10.0.0.0/12, one in five left out.
  for (uint32_t at = v4(10, 0, 0, 0); at < v4(10, 16, 0, 0);) {
    int prefix = 20 + static_cast<int>(next() % 11);
    while ((at & ((1u << (32 - prefix)) - 1)) != 0) ++prefix;
    if (next() % 5 != 0) db.insert_v4(at, prefix, mmdb_writer::country_record(codes[next() % 7]));
    at += 1u << (32 - prefix);
  }
  for (int i = 0; i < 64; ++i) {
    v6_net net = v6_48(i);
    db.insert_v6(net.bytes, 44 + i % 8, mmdb_writer::country_record(codes[i % 7]));
  }
  write("many.mmdb", db.build());
  ASSERT_TRUE(geoip_open("many.mmdb"));

  std::vector<std::string> names;
  for (int i = 0; i < 4000; ++i) {
    const uint32_t a = v4(10, 0, 0, 0) + (next() % (1u << 20));
    names.push_back(std::to_string(a >> 24) + "." + std::to_string((a >> 16) & 255) + "." +
                    std::to_string((a >> 8) & 255) + "." + std::to_string(a & 255));
  }
  for (int i = 0; i < 300; ++i) {
    char text[64];
    std::snprintf(text, sizeof text, "2001:db8:%x:%x::%x", static_cast<unsigned>(next() % 70),
                  static_cast<unsigned>(next() % 65536), static_cast<unsigned>(next() % 65536));
    names.push_back(text);
  }
  uint32_t expected_count[country_count] = {};
  uint32_t expected_files[country_count] = {};
  double expected_bytes[country_count] = {};
  for (size_t i = 0; i < names.size(); ++i) {
    const site_address a = read_site_address(names[i].c_str());
    ASSERT_NE(a.kind, address_kind::none) << names[i];
    // Names drawn twice are one site with the hits of both.
    site(names[i].c_str(), 1, static_cast<uint32_t>(i % 3), static_cast<double>(i));
    geoip_session fresh;
    const int row = a.kind == address_kind::v4 ? geoip_country_v4(fresh, a.v4)
                                               : geoip_country_v6(fresh, a.v6_high, a.v6_low);
    expected_count[row] += 1;
    expected_files[row] += static_cast<uint32_t>(i % 3);
    expected_bytes[row] += static_cast<double>(i);
  }
  total_hits = total_files = static_cast<uint32_t>(names.size());
  capture([] { write_top_countries(build_month_summary()); });
  int rows_with_hits = 0;
  for (int i = 0; i < country_count; ++i) {
    EXPECT_EQ(country_table[i].count, expected_count[i]) << "entry " << i;
    EXPECT_EQ(country_table[i].files, expected_files[i]) << "entry " << i;
    EXPECT_EQ(country_table[i].bytes, expected_bytes[i]) << "entry " << i;
    if (expected_count[i] != 0) ++rows_with_hits;
  }
  EXPECT_EQ(rows_with_hits, 7);  // six countries with rows and the unresolved
}

// Networks longer than /64, whose prefix reaches into the low 64 bits: each address
// finds its own network's answer, also right after a lookup in a neighbour network
// that the session remembers.
TEST_F(CountryDatabase, IPv6NetworksLongerThan64Bits) {
  using mmdb_writer::country_record;
  auto bytes = [](const char* text) {
    v6_net n{};
    EXPECT_EQ(inet_pton(AF_INET6, text, n.bytes), 1) << text;
    return n;
  };
  mmdb_writer::database db;
  db.insert_v6(bytes("2001:db8:5::").bytes, 48, country_record("FR"));  // less specific first
  db.insert_v6(bytes("2001:db8:5:0:8000::").bytes, 65, country_record("JP"));
  db.insert_v6(bytes("2001:db8:5:0:4000::").bytes, 66, country_record("DE"));
  db.insert_v6(bytes("2001:db8:5::1:0:0").bytes, 96, country_record("GB"));
  db.insert_v6(bytes("2001:db8:5::7").bytes, 128, country_record("DE"));
  db.insert_v6(bytes("2001:db8:5::ff00").bytes, 127, country_record("JP"));
  write("long.mmdb", db.build());
  ASSERT_TRUE(geoip_open("long.mmdb"));
  const placed order[] = {
      {"2001:db8:5::6", france},
      {"2001:db8:5::7", germany},  // /128
      {"2001:db8:5::8", france},
      {"2001:db8:5::7", germany},
      {"2001:db8:5::6", france},
      {"2001:db8:5::feff", france},
      {"2001:db8:5::ff00", japan},  // /127
      {"2001:db8:5::ff01", japan},
      {"2001:db8:5::ff02", france},
      {"2001:db8:5::1:0:1", united_kingdom},  // /96
      {"2001:db8:5::1:ffff:ffff", united_kingdom},
      {"2001:db8:5::2:0:0", france},
      {"2001:db8:5::ffff:ffff", france},
      {"2001:db8:5:0:4000::1", germany},  // /66
      {"2001:db8:5:0:7fff:ffff:ffff:ffff", germany},
      {"2001:db8:5:0:8000::", japan},  // /65
      {"2001:db8:5:0:ffff:ffff:ffff:ffff", japan},
      {"2001:db8:5:1::", france},
      {"2001:db8:5:0:3fff:ffff:ffff:ffff", france},
      {"2001:db8:6::", unresolved},
  };
  geoip_session session;
  for (const placed& p : order) {
    SCOPED_TRACE(p.name);
    const site_address a = read_site_address(p.name);
    ASSERT_EQ(a.kind, address_kind::v6);
    EXPECT_EQ(geoip_country_v6(session, a.v6_high, a.v6_low), p.entry);
  }
}

// The networks of the shared lookups: wider than, as wide as and narrower than a /24
// or /48, a wide network cut by a narrow one inside it, and space no network holds.
std::string sharing_database(int ip_version) {
  using mmdb_writer::country_record;
  mmdb_writer::database db;
  db.ip_version = ip_version;
  db.insert_v4(v4(20, 0, 0, 0), 16, country_record("DE"));
  db.insert_v4(v4(20, 1, 0, 0), 24, country_record("FR"));
  db.insert_v4(v4(20, 2, 0, 0), 25, country_record("JP"));
  db.insert_v4(v4(20, 2, 0, 128), 26, country_record("GB"));
  db.insert_v4(v4(20, 2, 0, 200), 32, country_record("AT"));
  db.insert_v4(v4(20, 3, 0, 0), 16, country_record("US"));
  db.insert_v4(v4(20, 3, 7, 16), 28, country_record("DE"));  // cuts 20.3.7.0/24
  if (ip_version == 6) {
    db.insert_v6(v6_48(0x10).bytes, 44, country_record("FR"));  // 2001:db8:10::/44
    db.insert_v6(v6_48(0x20).bytes, 48, country_record("JP"));
    v6_net cut = v6_48(0x30);
    db.insert_v6(cut.bytes, 56, country_record("DE"));
    cut.bytes[6] = 1;
    db.insert_v6(cut.bytes, 64, country_record("GB"));  // 2001:db8:30:100::/64
  }
  return db.build();
}

// The addresses of one /24 or /48 share a lookup where the database's network holds
// all of it; where a narrower network cuts it, and where a lookup fails (IPv6 in an
// IPv4 database), they are looked up on their own (apart from neighbours in one
// network). In any order the entries are those of one fresh lookup per address.
TEST_F(CountryDatabase, AddressesShareALookupOnlyWhereTheNetworkHoldsTheirWhole24Or48) {
  enum share { one_lookup, own_lookups, each_fails };
  struct Group {
    const char* prefix;  // the address without its last part
    share v6_database;
    share v4_database;
  };
  const Group groups[] = {
      {"20.0.5.", one_lookup, one_lookup},          // in a /16
      {"20.1.0.", one_lookup, one_lookup},          // a /24
      {"20.2.0.", own_lookups, own_lookups},        // /25, /26 and /32 networks and space between
      {"20.3.7.", own_lookups, own_lookups},        // a /16 cut by a /28
      {"20.3.8.", one_lookup, one_lookup},          // the same /16 beside the cut
      {"30.9.9.", one_lookup, one_lookup},          // no network
      {"::ffff:20.0.6.", one_lookup, one_lookup},   // IPv4-mapped
      {"2001:db8:1f:1::", one_lookup, each_fails},  // in a /44
      {"2001:db8:20:ffff::", one_lookup, each_fails},  // a /48
      {"2001:db8:30:", own_lookups, each_fails},    // /56 and /64 networks inside the /48
      {"2001:db8:99::", one_lookup, each_fails},    // no network
  };
  constexpr int addresses = 40;
  for (int ip_version : {6, 4}) {
    SCOPED_TRACE(ip_version);
    write("sharing.mmdb", sharing_database(ip_version));
    ASSERT_TRUE(geoip_open("sharing.mmdb"));
    std::vector<int> all;
    for (const Group& g : groups) {
      SCOPED_TRACE(g.prefix);
      const bool v6 = std::strchr(g.prefix, ':') != nullptr && std::strncmp(g.prefix, "::ffff:", 7) != 0;
      std::vector<std::string> names;
      for (int i = 0; i < addresses; ++i) {
        char name[64];
        if (!v6)  // over the whole /24, and not in ascending order
          std::snprintf(name, sizeof name, "%s%d", g.prefix, (i * 167) % 256);
        else if (std::strcmp(g.prefix, "2001:db8:30:") == 0)
          std::snprintf(name, sizeof name, "%s%x::%x", g.prefix, (i * 41) % 0x300, i);
        else
          std::snprintf(name, sizeof name, "%s%x", g.prefix, (i * 977) % 0x10000);
        names.push_back(name);
      }
      std::vector<int> rows;
      uint64_t lookups = 0;
      {
        geoip_session shared(addresses);
        for (const std::string& name : names) {
          const site_address a = read_site_address(name.c_str());
          ASSERT_NE(a.kind, address_kind::none) << name;
          rows.push_back(a.kind == address_kind::v4 ? geoip_country_v4(shared, a.v4)
                                                    : geoip_country_v6(shared, a.v6_high, a.v6_low));
        }
        lookups = shared.lookups;
      }
      for (size_t i = 0; i < names.size(); ++i) {
        const site_address a = read_site_address(names[i].c_str());
        geoip_session fresh;
        EXPECT_EQ(rows[i], a.kind == address_kind::v4 ? geoip_country_v4(fresh, a.v4)
                                                      : geoip_country_v6(fresh, a.v6_high, a.v6_low))
            << names[i];
      }
      const share expected = ip_version == 6 ? g.v6_database : g.v4_database;
      const uint64_t least = expected == one_lookup ? 1 : expected == own_lookups ? 10 : addresses;
      const uint64_t most = expected == one_lookup ? 1 : addresses;
      EXPECT_GE(lookups, least);
      EXPECT_LE(lookups, most);
      all.insert(all.end(), rows.begin(), rows.end());
    }
    for (int row : {germany, france, japan, united_kingdom, unresolved})
      EXPECT_NE(std::find(all.begin(), all.end(), row), all.end()) << row;
  }
}

TEST_F(CountryDatabase, AnIPv4DatabaseLeavesIPv6AddressesUnresolved) {
  const placed sites[] = {
      {"1.2.3.4", germany},      {"81.7.7.7", united_kingdom}, {"10.0.0.1", france},
      {"2001:db8:1::5", unresolved}, {"::ffff:10.0.0.200", germany}, {"www.example.jp", japan},
  };
  write("country4.mmdb", test_database(4));
  ASSERT_TRUE(geoip_open("country4.mmdb"));
  expect_entries(sites);
}

TEST_F(CountryDatabase, ADatabaseThatCannotBeUsedWarnsOnceAndLeavesTheDomainRule) {
  const std::string whole = test_database(6);
  write("truncated.mmdb", whole.substr(0, whole.size() / 2));
  write("cut_metadata.mmdb", whole.substr(0, whole.size() - 40));
  write("empty.mmdb", "");
  struct Case {
    const char* file;
    const char* reason;
  };
  const Case cases[] = {
      {"missing.mmdb", " (Error opening the specified MaxMind DB file: No such file or directory)\n"},
      {"truncated.mmdb", " (The MaxMind DB file contains invalid metadata)\n"},
      {"cut_metadata.mmdb",
       " (The MaxMind DB file's data section contains bad data (unknown data type or corrupt data))\n"},
      {"empty.mmdb", " (An attempt to read data from the MaxMind DB file failed: Invalid argument)\n"},
      {"fifo.mmdb", " (not a regular file)\n"},  // would hold the open
      {"dir.mmdb", " (not a regular file)\n"},
  };
  ASSERT_EQ(mkfifo("fifo.mmdb", 0644), 0);
  ASSERT_EQ(mkdir("dir.mmdb", 0755), 0);
  for (const Case& c : cases) {
    for (int level : {0, 1, 2}) {
      verbosity = level;
      testing::internal::CaptureStderr();
      testing::internal::CaptureStdout();
      EXPECT_FALSE(geoip_open(c.file));
      const std::string err = testing::internal::GetCapturedStderr();
      EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
      const std::string warning = "Warning: Unable to open GeoIP database " + std::string(c.file) + c.reason;
      EXPECT_EQ(err, level == 0 ? "" : warning) << c.file << " at level " << level;
      EXPECT_FALSE(geoip_active());
    }
  }
  const placed sites[] = {{"1.2.3.4", unresolved}, {"www.example.de", germany}};
  expect_entries(sites);
}

}  // namespace
}  // namespace report_test
