// ReorderSeconds: lines written up to that many seconds after later ones give the run
// of the same lines in time order, byte for byte (pages, charts, history, state), in
// one log, across the merge of several logs and on both read loops; without the
// keyword the late lines of an earlier hour are ignored, as are those later than the
// window with it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "e2e/driver_run.h"

namespace {

using driver_e2e::run_dir;
using driver_e2e::run_result;

struct timed_line {
  long time;  // seconds from 1 May 2025 00:00:00
  std::string text;
};

// Two days of lines about 8 seconds apart, some pairs of them in the same second (from
// different sites, so that their order shows in the tables' ties).
std::vector<timed_line> sorted_lines(int count, int seed) {
  std::vector<timed_line> lines;
  long time = 0;
  for (int i = 0; i < count; ++i) {
    if ((i + seed) % 5 != 0) time += 1 + (i * 7 + seed) % 15;
    char date[64];
    std::snprintf(date, sizeof date, "%02ld/May/2025:%02ld:%02ld:%02ld +0000", 1 + time / 86400,
                  time / 3600 % 24, time / 60 % 60, time % 60);
    const int n = i * 31 + seed;
    lines.push_back({time, "h" + std::to_string(n % 97) + ".example.org - - [" + date + "] \"GET /p" +
                               std::to_string(n % 41) + " HTTP/1.1\" " + (n % 6 ? "200" : "404") +
                               " " + std::to_string(100 + n % 900) + " \"http://r" +
                               std::to_string(n % 13) + ".example.net/\" \"Agent/" +
                               std::to_string(n % 7) + "\"\n"});
  }
  return lines;
}

// Every ninth line written after the lines that follow it up to lateness seconds later,
// never after a line of its own second: each moved line is at most lateness seconds
// late, and the lines of one second keep their order.
std::string with_late_lines(const std::vector<timed_line>& lines, long lateness) {
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i % 9 != 4) {
      out += lines[i].text;
      continue;
    }
    size_t j = i + 1;
    while (j < lines.size() && lines[j].time > lines[i].time && lines[j].time <= lines[i].time + lateness)
      out += lines[j++].text;
    out += lines[i].text;
    i = j - 1;
  }
  return out;
}

std::string joined(const std::vector<timed_line>& lines) {
  std::string out;
  for (const timed_line& l : lines) out += l.text;
  return out;
}

// What a run leaves: its console (the summary's time masked), its status and every
// file it wrote (the pages' generation time masked).
std::string run_over(const std::vector<std::pair<std::string, std::string>>& logs,
                     const std::string& config, const char* workers = nullptr) {
  run_dir dir;
  std::vector<std::string> args{"-p"};
  for (const auto& log : logs) {
    dir.put(log.first, log.second);
    args.push_back(log.first);
  }
  dir.put("tallyvane.conf", config);
  if (workers != nullptr) ::setenv("TALLYVANE_WORKERS", workers, 1);
  const run_result r = dir.run(TALLYVANE_EN, args);
  ::unsetenv("TALLYVANE_WORKERS");
  std::string all = "status " + std::to_string(r.status) + "\n" + driver_e2e::without_elapsed(r.out) + r.err;
  for (const std::string& name : dir.files()) {
    bool input = name == "tallyvane.conf";
    for (const auto& log : logs) input = input || name == log.first;
    if (input) continue;
    std::string text = driver_e2e::without_page_time(dir.get(name));
    // The state names each log it read by a hash of its first bytes (which the lines
    // in another order, or in other logs, change) and where it stopped; the rest of it
    // must match.
    if (name == "tallyvane.current")
      text = std::regex_replace(text, std::regex("# -positions- [0-9]+\n[^#]*"), "POSITIONS\n");
    all += "== " + name + "\n" + text;
  }
  return all;
}

std::string summary_of(const std::string& run) {
  std::smatch m;
  return std::regex_search(run, m, std::regex("[0-9]+ records[^\n]*")) ? m.str() : "";
}

TEST(ReorderRun, LateLinesCountAsInTimeOrder) {
  const std::vector<timed_line> lines = sorted_lines(24000, 0);
  const std::string sorted = joined(lines);
  const std::string late = with_late_lines(lines, 50);
  ASSERT_NE(late, sorted);
  const std::string in_order = run_over({{"access.log", sorted}}, "");
  EXPECT_NE(in_order.find("== usage_0525.html"), std::string::npos);
  EXPECT_NE(in_order.find("== tallyvane.current"), std::string::npos);

  // Without the keyword, the late lines of an earlier hour are ignored.
  const std::string as_today = run_over({{"access.log", late}}, "");
  EXPECT_NE(summary_of(as_today).find("ignored"), std::string::npos) << summary_of(as_today);
  // With a window shorter than their lateness some still are, alike on both read loops.
  const std::string short_window = run_over({{"access.log", late}}, "ReorderSeconds 5\n", "0");
  EXPECT_NE(summary_of(short_window).find("ignored"), std::string::npos);
  EXPECT_TRUE(run_over({{"access.log", late}}, "ReorderSeconds 5\n", "4") == short_window);

  for (const char* workers : {"0", "1", "4"}) {
    SCOPED_TRACE(workers);
    EXPECT_TRUE(run_over({{"access.log", late}}, "ReorderSeconds 60\n", workers) == in_order);
  }
  // In order already, the keyword changes nothing.
  EXPECT_TRUE(run_over({{"access.log", sorted}}, "ReorderSeconds 60\n") == in_order);
}

// Each log late in itself, and the merge of the two: the run of the lines merged in
// time order, the first log's line first on equal times.
TEST(ReorderRun, MergedLogsLateInThemselves) {
  const std::vector<timed_line> a = sorted_lines(9000, 1);
  const std::vector<timed_line> b = sorted_lines(9000, 2);
  std::vector<timed_line> merged;
  size_t i = 0, j = 0;
  while (i < a.size() || j < b.size())
    merged.push_back(j == b.size() || (i < a.size() && a[i].time <= b[j].time) ? a[i++] : b[j++]);
  // The runs name their logs.
  const auto without_names = [](const std::string& run) {
    return std::regex_replace(run, std::regex("Using logfile [^\n]*\n"), "");
  };
  const std::string in_order = without_names(run_over({{"merged.log", joined(merged)}}, ""));
  const std::vector<std::pair<std::string, std::string>> logs = {
      {"a.log", with_late_lines(a, 40)}, {"b.log", with_late_lines(b, 40)}};
  EXPECT_NE(summary_of(run_over(logs, "")).find("ignored"), std::string::npos);
  for (const char* workers : {"0", "4"}) {
    SCOPED_TRACE(workers);
    EXPECT_TRUE(without_names(run_over(logs, "ReorderSeconds 60\n", workers)) == in_order);
  }
}

}  // namespace
