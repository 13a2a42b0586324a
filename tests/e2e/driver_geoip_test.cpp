// Whole runs with a country database (GeoIPDatabase): the country rows of both
// editions for addresses and host names side by side, and databases that cannot be
// used, which give one warning and otherwise the run without a database.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "e2e/driver_run.h"
#include "summary/mmdb_writer.h"

namespace {

using driver_e2e::run_dir;
using driver_e2e::run_result;

std::string line(const std::string& host, int second) {
  char time[8];
  std::snprintf(time, sizeof time, "%02d", second);
  return host + " - - [01/Mar/2024:10:15:" + time +
         " +0000] \"GET /index.html HTTP/1.1\" 200 1024 \"-\" \"Mozilla/5.0\"\n";
}

// Three hits from Germany (two addresses, one host name), two from Great Britain
// (an address and a host under .uk), one from Japan over IPv6, one IPv4-mapped
// address in France and one address the database does not hold.
std::string sample_log() {
  return line("192.0.2.10", 1) + line("192.0.2.77", 2) + line("www.example.de", 3) +
         line("198.51.100.5", 4) + line("host.example.uk", 5) + line("2001:db8:1::20", 6) +
         line("::ffff:203.0.113.9", 7) + line("100.64.0.1", 8);
}

std::string sample_database() {
  using namespace mmdb_writer;
  database db;
  db.insert_v4(0xC0000200u, 24, country_record("DE"));  // 192.0.2.0/24
  db.insert_v4(0xC6336400u, 24, country_record("GB"));  // 198.51.100.0/24
  db.insert_v4(0xCB007100u, 24, country_record("FR"));  // 203.0.113.0/24
  const uint8_t japan[16] = {0x20, 0x01, 0x0d, 0xb8, 0, 1};
  db.insert_v6(japan, 48, country_record("JP"));
  return db.build();
}

// The country table's rows of a page: "hits name" per row, in order (ties in table
// order).
std::vector<std::string> country_rows(const std::string& page) {
  const size_t from = page.find("<A NAME=\"TOPCTRYS\">");
  static const std::regex row(
      "<TR><TD ALIGN=center><FONT SIZE=\"-1\"><B>[0-9]+</B></FONT></TD>\n"
      "<TD ALIGN=right><FONT SIZE=\"-1\"><B>([0-9]+)</B></FONT></TD>\n"
      "(?:.*\n){5}<TD ALIGN=left><FONT SIZE=\"-1\">([^<]*)</FONT></TD></TR>");
  std::vector<std::string> rows;
  if (from == std::string::npos) return rows;
  const std::string section = page.substr(from);
  for (std::sregex_iterator it(section.begin(), section.end(), row), end; it != end; ++it)
    rows.push_back((*it)[1].str() + " " + (*it)[2].str());
  return rows;
}


TEST(DriverGeoIP, AddressesAndHostNamesShareTheCountryRowsInBothEditions) {
  struct Case {
    const char* program;
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      {TALLYVANE_EN, {"3 Germany", "2 United Kingdom", "1 Unresolved/Unknown", "1 France", "1 Japan"}},
      {TALLYVANE_DE, {"3 Deutschland", "2 England", "1 Unbekannte Adressen", "1 Frankreich", "1 Japan"}},
  };
  for (const Case& c : cases) {
    // Masked sites (AnonymizeSites) keep their countries: the networks of the database
    // are /24 and /48 ones, and host names keep their top-level domain.
    for (const char* masked : {"", "AnonymizeSites yes\n"}) {
      run_dir dir;
      dir.put("access.log", sample_log());
      dir.put("country.mmdb", sample_database());
      dir.put("tallyvane.conf", std::string("GeoIPDatabase country.mmdb\n") + masked);
      const run_result r = dir.run(c.program, {"-q", "access.log"});
      EXPECT_EQ(r.status, 0) << c.program << masked;
      EXPECT_EQ(r.err, "") << c.program << masked;
      EXPECT_EQ(country_rows(dir.get("usage_0324.html")), c.rows) << c.program << masked;
    }
  }
}

TEST(DriverGeoIP, AnUnusableDatabaseWarnsOnceAndTheRunGoesOnWithoutIt) {
  const std::string whole = sample_database();
  struct Case {
    const char* program;
    const char* file;
    const char* warning;
  };
  const Case cases[] = {
      {TALLYVANE_EN, "missing.mmdb",
       "Warning: Unable to open GeoIP database missing.mmdb (Error opening the specified "
       "MaxMind DB file: No such file or directory)\n"},
      {TALLYVANE_EN, "truncated.mmdb",
       "Warning: Unable to open GeoIP database truncated.mmdb (The MaxMind DB file contains "
       "invalid metadata)\n"},
      {TALLYVANE_DE, "truncated.mmdb",
       "Warnung: Kann GeoIP-Datenbank nicht \xf6" "ffnen truncated.mmdb (The MaxMind DB file "
       "contains invalid metadata)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    run_dir plain;
    plain.put("access.log", sample_log());
    const run_result without = plain.run(c.program, {"access.log"});
    ASSERT_EQ(without.status, 0);
    ASSERT_NE(plain.get("usage_0324.html"), "");

    for (const char* level : {"-q", "-Q", ""}) {
      SCOPED_TRACE(level);
      run_dir dir;
      dir.put("access.log", sample_log());
      dir.put("truncated.mmdb", whole.substr(0, whole.size() / 2));
      dir.put("tallyvane.conf", std::string("GeoIPDatabase ") + c.file + "\n");
      std::vector<std::string> args{"access.log"};
      if (*level != '\0') args.insert(args.begin(), level);
      const run_result r = dir.run(c.program, args);
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.err, std::string(level) == "-Q" ? "" : c.warning);
      EXPECT_EQ(driver_e2e::without_page_time(dir.get("usage_0324.html")),
                driver_e2e::without_page_time(plain.get("usage_0324.html")));
      EXPECT_EQ(dir.get("ctry_usage_0324.gif"), plain.get("ctry_usage_0324.gif"));
      if (*level == '\0') {
        // Everything on standard output but the elapsed time and rate is the same.
        EXPECT_EQ(driver_e2e::without_elapsed(r.out), driver_e2e::without_elapsed(without.out));
      }
    }
  }
}

}  // namespace
