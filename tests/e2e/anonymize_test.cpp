// Whole runs with AnonymizeSites: no file the run writes (pages, charts, exports,
// history, state) holds an unmasked site of the log, in either read loop, over -p
// slices, and when a state saved without the keyword is restored with it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

#include "e2e/driver_run.h"

namespace {

using driver_e2e::run_dir;
using driver_e2e::run_result;

// The sites of the fixture as logged, and what each must become.
const struct {
  const char* logged;
  const char* masked;
} sites[] = {
    {"192.0.2.77", "192.0.2.0"},
    {"192.0.2.213", "192.0.2.0"},
    {"198.51.100.23", "198.51.100.0"},
    {"2001:db8:abcd:12:34:56:78:9a", "2001:db8:abcd::"},
    {"2001:DB8:ABCD:0012::77", "2001:db8:abcd::"},
    {"::ffff:203.0.113.99", "203.0.113.0"},
    {"dsl-77-1.pool.example.net", "pool.example.net"},
    {"Cable-9.Pool.Example.Net", "pool.example.net"},
    {"example.org", "example.org"},
    {"010.001.002.003", "-"},
};

// Two months of lines, each site on several days, so that the first month is reported
// and its history and the second month's state are written.
std::string fixture_log() {
  std::string log;
  for (int month = 0; month < 2; ++month)
    for (int day = 1; day <= 3; ++day)
      for (int hour = 0; hour < 24; hour += 6)
        for (const auto& s : sites) {
          char date[40];
          std::snprintf(date, sizeof date, "[%02d/%s/2024:%02d:10:00 +0000]", day,
                        month == 0 ? "Mar" : "Apr", hour);
          log += std::string(s.logged) + " - - " + date +
                 " \"GET /index.html HTTP/1.1\" 200 512 \"-\" \"Mozilla/5.0\"\n";
        }
  return log;
}

// Every file below work/ but the log, by name.
std::vector<std::pair<std::string, std::string>> outputs(const run_dir& dir) {
  std::vector<std::pair<std::string, std::string>> files;
  for (const std::string& name : dir.files())
    if (name.rfind("access", 0) != 0 && name != "tallyvane.conf") files.emplace_back(name, dir.get(name));
  return files;
}

// Every output file, or those written by the last run when it is given the names.
void expect_nothing_unmasked(const run_dir& dir, const std::vector<std::string>& only = {}) {
  const auto files = outputs(dir);
  ASSERT_GE(files.size(), 4u);  // pages, the index, charts, exports, history, state
  for (const auto& [name, bytes] : files) {
    if (!only.empty() && std::find(only.begin(), only.end(), name) == only.end()) continue;
    for (const auto& s : sites) {
      const std::string logged = s.logged;
      if (logged == s.masked) continue;
      EXPECT_EQ(bytes.find(logged), std::string::npos) << name << " holds " << logged;
      std::string lower = logged;
      for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      EXPECT_EQ(bytes.find(lower), std::string::npos) << name << " holds " << lower;
    }
    for (const char* part : {"dsl-77", "cable-9", ":9a", ":77", ".77", ".213", ".23", ".99"})
      EXPECT_EQ(bytes.find(part), std::string::npos) << name << " holds " << part;
  }
}

TEST(AnonymizeSites, NoFileHoldsAnUnmaskedSiteInEitherReadLoop) {
  std::string first;
  for (const char* workers : {"0", "4"}) {
    SCOPED_TRACE(workers);
    run_dir dir;
    dir.put("access.log", fixture_log());
    dir.put("tallyvane.conf", "AnonymizeSites yes\nTopSites 50\nOutputFormats html json csv\nExportAll yes\n");
    ::setenv("TALLYVANE_WORKERS", workers, 1);
    const run_result r = dir.run(TALLYVANE_EN, {"-p", "-q", "access.log"});
    ::unsetenv("TALLYVANE_WORKERS");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    expect_nothing_unmasked(dir);

    const std::string page = dir.get("usage_0324.html");
    for (const char* masked : {"192.0.2.0", "198.51.100.0", "2001:db8:abcd::", "203.0.113.0",
                               "pool.example.net", "example.org"})
      EXPECT_NE(page.find(masked), std::string::npos) << masked;
    // Six distinct masked sites: the seventh is the mark of the unusual address.
    EXPECT_NE(page.find("pool.example.net"), std::string::npos);
    std::string all;
    for (const auto& [name, bytes] : outputs(dir)) all += "== " + name + "\n" + driver_e2e::without_page_time(bytes);
    if (first.empty())
      first = all;
    else
      EXPECT_TRUE(all == first);
  }
}

// A state written without the keyword holds whole names; restored with the keyword on,
// they are masked before anything is written again. Slices of the log in runs of -p
// give the month of one run.
TEST(AnonymizeSites, RestoredNamesAreMaskedAndSlicesGiveOneRun) {
  const std::string log = fixture_log();
  const size_t half = log.find("[02/Apr/2024");
  ASSERT_NE(half, std::string::npos);
  const size_t cut = log.rfind('\n', half) + 1;

  run_dir whole;
  whole.put("access.log", log);
  whole.put("tallyvane.conf", "AnonymizeSites yes\n");
  ASSERT_EQ(whole.run(TALLYVANE_EN, {"-p", "-q", "access.log"}).status, 0);

  for (const bool first_masked : {true, false}) {
    SCOPED_TRACE(first_masked);
    run_dir sliced;
    sliced.put("access.1", log.substr(0, cut));
    sliced.put("access.2", log.substr(cut));
    sliced.put("tallyvane.conf", first_masked ? "AnonymizeSites yes\n" : "");
    ASSERT_EQ(sliced.run(TALLYVANE_EN, {"-p", "-q", "access.1"}).status, 0);
    if (!first_masked) {
      EXPECT_NE(sliced.get("tallyvane.current").find("192.0.2.77"), std::string::npos);
    }
    sliced.put("tallyvane.conf", "AnonymizeSites yes\n");
    ASSERT_EQ(sliced.run(TALLYVANE_EN, {"-p", "-q", "access.2"}).status, 0);
    // The March page of an unmasked first run stays as it was written.
    if (first_masked)
      expect_nothing_unmasked(sliced);
    else
      expect_nothing_unmasked(sliced, {"tallyvane.current", "tallyvane.hist", "usage_0424.html",
                                       "index.html"});
    if (first_masked) {
      EXPECT_EQ(driver_e2e::without_page_time(sliced.get("usage_0424.html")),
                driver_e2e::without_page_time(whole.get("usage_0424.html")));
      EXPECT_EQ(driver_e2e::without_positions(sliced.get("tallyvane.current")),
                driver_e2e::without_positions(whole.get("tallyvane.current")));
    }
  }
}

// A masked state restored by a run without the keyword: the masked names stay as they
// are, with a warning, and the month goes on.
TEST(AnonymizeSites, AMaskedStateRestoredWithoutTheKeywordWarns) {
  const std::string log = fixture_log();
  const size_t cut = log.rfind('\n', log.find("[02/Apr/2024")) + 1;
  run_dir dir;
  dir.put("access.1", log.substr(0, cut));
  dir.put("access.2", log.substr(cut));
  dir.put("tallyvane.conf", "AnonymizeSites yes\n");
  ASSERT_EQ(dir.run(TALLYVANE_EN, {"-p", "-q", "access.1"}).status, 0);
  dir.put("tallyvane.conf", "");
  const run_result r = dir.run(TALLYVANE_EN, {"-p", "-q", "access.2"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err,
            "Warning: The run data holds masked sites; without \"AnonymizeSites yes\" the new "
            "sites of the month are kept whole: tallyvane.current\n");
  const std::string state = dir.get("tallyvane.current");
  EXPECT_NE(state.find("\n192.0.2.0 "), std::string::npos);
  EXPECT_NE(state.find("\n192.0.2.77 "), std::string::npos);
  EXPECT_NE(state.find("# -sites- (monthly)\n"), std::string::npos);
}

}  // namespace
