// The two read loops give the same run: the same pages, charts, history, state and
// console, byte for byte, whether the lines are read one by one (TALLYVANE_WORKERS=0)
// or parsed ahead on worker threads, with the site adds on the site thread or, when a
// site group is longer than a site name, on the main thread; with lines so short that
// the main thread parses some of them; with the format reader filling the virtual
// host that a VirtualHost rule selects by; with lines held back for ReorderSeconds; and
// with the sites masked (AnonymizeSites), which the workers do.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "e2e/driver_run.h"
#include "intake/compressors.h"

namespace {

using driver_e2e::run_dir;
using driver_e2e::run_result;

// Three months of lines from a few hundred sites, with cut hosts, over-long lines, lines
// without the shape, bad dates and lines from an earlier hour spread among them.
std::string three_month_log() {
  static const char* const months[] = {"Jan", "Feb", "Mar"};
  static const char* const agents[] = {"Mozilla/5.0 (X11)", "Googlebot/2.1", "Lynx/2.8",
                                       "Mozilla/4.0 (compatible; MSIE 6.0)"};
  static const char* const refs[] = {"-", "http://search.example.net/q?x", "http://Other.Org/a"};
  std::string log;
  unsigned seed = 12345;
  auto next = [&seed](unsigned range) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % range;
  };
  for (int i = 0; i < 9000; ++i) {
    const int month = i / 3000;
    const int day = 1 + (i % 3000) / 100;
    const int hour = (i % 100) / 5;
    char date[64];
    std::snprintf(date, sizeof date, "[%02d/%s/2024:%02d:%02d:00 +0000]", day, months[month], hour,
                  static_cast<int>(i % 60));
    const unsigned kind = next(100);
    std::string host = "h" + std::to_string(next(400)) + (next(2) ? ".example.com" : ".site.org");
    if (kind == 0) host = std::string(70, 'l') + ".example.com";
    if (kind == 1) host = "10.0.0." + std::to_string(next(3));
    if (kind == 2) {
      log += std::string(5000, 'o') + "\n";
      continue;
    }
    if (kind == 3) {
      log += "not a log line\n";
      continue;
    }
    if (kind == 4) std::snprintf(date, sizeof date, "[%02d/%s/2024:%02d:61:00 +0000]", day, months[month], hour);
    if (kind == 5 && hour > 0)
      std::snprintf(date, sizeof date, "[%02d/%s/2024:%02d:00:00 +0000]", day, months[month], hour - 1);
    const std::string url = next(4) == 0 ? "/docs/p" + std::to_string(next(50)) : "/i" + std::to_string(next(30)) + ".gif";
    log += host + " - - " + date + " \"GET " + url + " HTTP/1.0\" " + (next(5) ? "200" : "304") + " " +
           std::to_string(next(100000)) + " \"" + refs[next(3)] + "\" \"" + agents[next(4)] + "\"\n";
  }
  return log;
}

const char rules[] =
    "GroupSite *.example.com\n"
    "HideSite *.site.org\n"
    "GroupURL /docs/*\n"
    "HideURL *.gif\n"
    "GroupReferrer *search*\n"
    "HideReferrer -\n"
    "GroupAgent Mozilla*\n"
    "HideAgent *bot*\n"
    "IgnoreSite 10.0.0.*\n"
    "IncludeSite 10.0.0.1\n"
    "TopSites 20\n";

// The log as a shared server writes it: every line behind one of two virtual hosts.
std::string behind_virtual_hosts(const std::string& log) {
  std::string out;
  size_t at = 0;
  for (int n = 0; at < log.size(); ++n) {
    const size_t end = log.find('\n', at);
    out += (n % 3 == 0 ? "www.b.org:80 " : "www.a.org:443 ") + log.substr(at, end + 1 - at);
    at = end + 1;
  }
  return out;
}

// The log with runs of empty lines, so short that a chunk of the threaded reader holds
// more lines than it has slots for, and the main thread parses the rest of the chunk.
std::string with_empty_runs(const std::string& log) {
  std::string out;
  size_t at = 0;
  for (int n = 0; at < log.size(); ++n) {
    const size_t end = log.find('\n', at);
    if (n % 2500 == 100) out += std::string(12000, '\n');
    out += log.substr(at, end + 1 - at);
    at = end + 1;
  }
  return out;
}

// What a run leaves: its console (the summary line's time masked), its status and every
// file it wrote (the pages' generation time masked). The log is named, or read from
// standard input; a run that has not ended after a minute is killed.
std::string run_with_workers(const char* workers, const std::string& log, const std::string& config,
                             bool from_stdin = false) {
  run_dir dir;
  dir.seconds_allowed = 60;
  dir.put("access.log", log);
  dir.put("tallyvane.conf", config);
  ::setenv("TALLYVANE_WORKERS", workers, 1);
  const run_result r = from_stdin ? dir.run(TALLYVANE_EN, {"-p"}, "access.log")
                                  : dir.run(TALLYVANE_EN, {"-p", "access.log"});
  ::unsetenv("TALLYVANE_WORKERS");
  const std::regex seconds("[0-9]+\\.[0-9][0-9] seconds(, [0-9]+/sec)?");
  std::string all = "status " + std::to_string(r.status) + "\n" + r.out + r.err;
  all = std::regex_replace(all, seconds, "TIME");
  for (const std::string& name : dir.files()) {
    if (name == "access.log") continue;
    all += "== " + name + "\n" + driver_e2e::without_page_time(dir.get(name));
  }
  return all;
}

TEST(ReadPaths, ThreadedAndLineByLineRunsAreIdentical) {
  const std::string plain = three_month_log();
  const std::string shared = behind_virtual_hosts(plain);
  const std::string sparse = with_empty_runs(plain);
  const std::string long_group = "GroupSite " + std::string(70, 'g') + "\n";
  const struct {
    const char* name;
    const std::string& log;
    std::string config;
  } cases[] = {
      {"site thread", plain, rules},
      {"site adds on the main thread", plain, std::string(rules) + long_group},
      {"runs of empty lines", sparse, rules},
      {"visits", plain, std::string(rules) + "Visits yes\nVisitTimeout 5\n"},
      {"format reader, one virtual host", shared,
       std::string(rules) + "LogFormat vhost_combined\nVirtualHost www.a.org\n"},
      {"lines held back", plain, std::string(rules) + "ReorderSeconds 60\n"},
      {"lines held back, site adds on the main thread", plain,
       std::string(rules) + long_group + "ReorderSeconds 60\n"},
      {"lines held back, runs of empty lines", sparse, std::string(rules) + "ReorderSeconds 60\n"},
      {"sites masked", plain, std::string(rules) + "AnonymizeSites yes\n"},
      {"sites masked, lines held back", plain,
       std::string(rules) + "AnonymizeSites yes\nReorderSeconds 60\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string& log = c.log;
    const std::string& config = c.config;
    const std::string by_line = run_with_workers("0", log, config);
    EXPECT_NE(by_line.find("== usage_0324.html"), std::string::npos);
    EXPECT_NE(by_line.find("== tallyvane.current"), std::string::npos);
    for (const char* workers : {"1", "4"}) {
      SCOPED_TRACE(workers);
      EXPECT_TRUE(run_with_workers(workers, log, config) == by_line);
    }
  }
}

// A stretch without a newline longer than the threaded reader's ring of chunks holds
// (the hole a copy-and-truncate rotation leaves, a bomb of one character) between two
// records: the run ends, as the line-by-line run does, with the log named, on standard
// input and gzip-compressed.
TEST(ReadPaths, LongStretchWithoutANewlineEnds) {
  const std::string line =
      "h.example.org - - [01/May/2015:10:00:00 +0000] \"GET /x HTTP/1.0\" 200 7 \"-\" \"a\"\n";
  const std::string zeros = line + std::string(3 << 20, '\0') + "\n" + line;
  const std::string letters = line + std::string(3 << 20, 'a') + "\n" + line;
  const struct {
    const char* name;
    std::string log;
    bool from_stdin;
  } cases[] = {
      {"NULs", zeros, false},
      {"letters on standard input", letters, true},
      {"NULs gzip-compressed", compressors::gzip(zeros), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string by_line = run_with_workers("0", c.log, "", c.from_stdin);
    ASSERT_EQ(by_line.substr(0, by_line.find('\n')), "status 0");
    for (const char* workers : {"1", "4"}) {
      SCOPED_TRACE(workers);
      const std::string threaded = run_with_workers(workers, c.log, "", c.from_stdin);
      EXPECT_EQ(threaded.substr(0, threaded.find('\n')), "status 0");  // -1 when killed
      EXPECT_TRUE(threaded == by_line);
    }
  }
}

}  // namespace
