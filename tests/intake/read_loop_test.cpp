// The read loops: line by line and parsed ahead, the same outcome counts, messages and
// statistics for every kind of line, read from memory as from a file.
#include "intake/read_loop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "base/settings.h"
#include "driver/settings_guard.h"
#include "intake/log_input.h"
#include "intake/log_merge.h"
#include "stats/model.h"
#include "stats/tables.h"

namespace {

struct loop_run {
  read_counts counts;
  std::string out, err;
  uint64_t hits = 0, sites = 0, urls = 0;
  uint64_t day_sites_first = 0;
  unsigned watched_parses = 0, watched_records = 0;
};

unsigned parses = 0;
unsigned records = 0;

void start_month() {
  reset_month_model();
  good_date_seen = 0;
}

loop_run run_loop(const std::string& log, int workers, bool watched) {
  start_month();
  parses = records = 0;
  loop_run r;
  EXPECT_TRUE(log_open_memory(log.data(), log.size()));
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  if (watched) {
    read_watch watch;
    watch.after_parse = [](const LogRecord&) { ++parses; };
    watch.after_record = [](const LogRecord&, record_outcome) { ++records; };
    r.counts = read_log(workers, watch);
  } else {
    r.counts = read_log(workers);
  }
  r.err = ::testing::internal::GetCapturedStderr();
  r.out = ::testing::internal::GetCapturedStdout();
  log_close();
  r.hits = total_hits;
  r.sites = total_sites;
  r.urls = total_urls;
  r.day_sites_first = sites_today;
  r.watched_parses = parses;
  r.watched_records = records;
  start_month();
  return r;
}

std::string line(const std::string& host, const std::string& date, const std::string& url) {
  return host + " - - [" + date + " +0000] \"GET " + url + " HTTP/1.0\" 200 10 \"-\" \"A\"\n";
}

// A header, counted lines over two days, an over-long line (with a dropped rest three
// reads long), a line without the shape, a bad date and a line from an earlier hour.
std::string mixed_log() {
  std::string log = "format=%h %l %u %t \"%r\" %>s %b\n";
  for (int i = 0; i < 3000; ++i)
    log += line("h" + std::to_string(i % 700) + ".example", i < 1500 ? "01/May/2015:10:00:00" : "02/May/2015:11:00:00",
                "/p" + std::to_string(i % 90));
  log += std::string(3 * line_size, 'x') + "\n";
  log += "no shape\n";
  log += line("bad.example", "41/May/2015:10:00:00", "/");
  log += line("early.example", "02/May/2015:09:00:00", "/");
  log += line("last.example", "02/May/2015:12:00:00", "/end");
  return log;
}

TEST(ReadLoop, BothLoopsCountAndPrintAlike) {
  settings_guard settings;
  verbosity = 2;
  const std::string log = mixed_log();
  const loop_run by_line = run_loop(log, 0, false);
  EXPECT_EQ(by_line.counts.read, 3006u);
  EXPECT_EQ(by_line.counts.ignored, 2u);  // the header and the earlier hour
  EXPECT_EQ(by_line.counts.bad, 3u);      // over-long, no shape, bad date
  EXPECT_EQ(by_line.hits, 3001u);
  EXPECT_EQ(by_line.sites, 701u);
  EXPECT_NE(by_line.err.find("Skipping bad record (STDIN, line 3003)"), std::string::npos)
      << "the bad record's line number";
  for (int workers : {1, 3}) {
    for (bool watched : {false, true}) {
      SCOPED_TRACE(std::to_string(workers) + (watched ? " watched" : ""));
      const loop_run ahead = run_loop(log, workers, watched);
      EXPECT_EQ(ahead.counts.read, by_line.counts.read);
      EXPECT_EQ(ahead.counts.ignored, by_line.counts.ignored);
      EXPECT_EQ(ahead.counts.bad, by_line.counts.bad);
      EXPECT_EQ(ahead.out, by_line.out);
      EXPECT_EQ(ahead.err, by_line.err);
      EXPECT_EQ(ahead.hits, by_line.hits);
      EXPECT_EQ(ahead.sites, by_line.sites);
      EXPECT_EQ(ahead.urls, by_line.urls);
      EXPECT_EQ(ahead.day_sites_first, by_line.day_sites_first);
      if (watched) {
        // Every line but the over-long one is parsed; the shaped ones are recorded.
        EXPECT_EQ(ahead.watched_parses, 3005u);
        EXPECT_EQ(ahead.watched_records, 3003u);
      }
    }
  }
  const loop_run watched_line = run_loop(log, 0, true);
  EXPECT_EQ(watched_line.watched_parses, 3005u);
  EXPECT_EQ(watched_line.watched_records, 3003u);
}

// Of each kind of line message, the first ten are shown with their place; the rest are
// counted into one line at the end, the same on both loops. With Debug all are shown.
TEST(ReadLoop, WarningsBeyondTheFirstTenOfAKindAreCounted) {
  settings_guard settings;
  verbosity = 1;
  std::string log;
  std::string shown;
  int requests = 0, records = 0;
  for (int i = 1; i <= 40; ++i) {
    const std::string place = " (STDIN, line " + std::to_string(i) + ")";
    if (i % 3 == 0) {
      log += "no shape\n";
      if (++records <= 10) shown += "Skipping bad record" + place + "\n";
    } else {
      log += line("h.example", "01/May/2015:10:00:00", "/" + std::string(200, 'r'));
      if (++requests <= 10) shown += "Warning: Truncating oversized request field" + place + "\n";
    }
  }
  for (int i = 41; i <= 43; ++i) {
    log += line("bad.example", "41/May/2015:10:00:00", "/");
    shown += "Error: Skipping record (bad date) (STDIN, line " + std::to_string(i) + ")\n";
  }
  shown += "Warning: Not shown beyond the first ten of each kind in a log (-d shows all): "
           "17 cut request fields, 3 bad records\n";
  for (int workers : {0, 3}) {
    SCOPED_TRACE(workers);
    const loop_run r = run_loop(log, workers, false);
    EXPECT_EQ(r.counts.bad, 16u);
    EXPECT_EQ(r.hits, 27u);
    EXPECT_EQ(r.err, shown);
  }
  Debug = 1;
  const loop_run debug = run_loop(log, 3, false);
  const auto count = [&debug](const std::string& text) {
    size_t n = 0;
    for (size_t at = debug.err.find(text); at != std::string::npos; at = debug.err.find(text, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("Warning: Truncating oversized request field (STDIN, line "), 27u);
  EXPECT_EQ(count("Skipping bad record (STDIN, line "), 13u);
  EXPECT_EQ(count("Not shown"), 0u);
}

// With Debug the line loop runs whatever the workers, and shows the over-long line
// with its dropped rest.
TEST(ReadLoop, DebugReadsLineByLineAndShowsTheDroppedRest) {
  settings_guard settings;
  verbosity = 1;
  Debug = 1;
  const std::string rest = std::string(line_size - 1 + 10, 'b');
  const std::string log = std::string(line_size - 1, 'a') + rest + "\n" +
                          line("h.example", "01/May/2015:10:00:00", "/");
  const loop_run r = run_loop(log, 2, false);
  EXPECT_EQ(r.counts.read, 2u);
  EXPECT_EQ(r.counts.bad, 1u);
  EXPECT_EQ(r.hits, 1u);
  EXPECT_NE(r.err.find(std::string(line_size - 1, 'a') + rest + "\n"), std::string::npos);
}

// A read that fills the buffer with its end of line is a whole line, and a line that
// fills it before its end of line is over-long and ends with its first short read: in
// neither case is the next line lost, in either loop.
TEST(ReadLoop, LinesAroundTheReadSize) {
  settings_guard settings;
  verbosity = 1;
  const std::string head = line("h.example", "01/May/2015:10:00:00", "/long");
  const std::string next = line("next.example", "01/May/2015:10:00:01", "/");
  // head with its referrer stretched so that the line holds n characters before its end.
  const auto shaped = [&head](size_t n) {
    const size_t cut = head.find("\"-\"") + 1;
    return head.substr(0, cut) + std::string(n - (head.size() - 1), 'r') +
           head.substr(cut, head.size() - 1 - cut);
  };
  const struct {
    const char* name;
    std::string text;
    unsigned long hits, bad;
  } cases[] = {
      {"4,093 characters and LF", shaped(4093) + "\n", 2, 0},
      {"4,094 characters and LF fill the read", shaped(4094) + "\n", 2, 0},
      {"4,093 characters and CRLF fill the read", shaped(4093) + "\r\n", 2, 0},
      {"4,094 characters and CRLF: the CR fills it", shaped(4094) + "\r\n", 1, 1},
      {"4,095 characters and LF: the LF is the rest", shaped(4095) + "\n", 1, 1},
      {"a rest that fills a read with its LF", shaped(4095) + std::string(4094, 'z') + "\n", 1, 1},
  };
  for (const auto& c : cases) {
    for (int workers : {0, 1, 3}) {
      SCOPED_TRACE(std::string(c.name) + ", workers " + std::to_string(workers));
      const loop_run r = run_loop(c.text + next, workers, false);
      EXPECT_EQ(r.counts.read, 2u);
      EXPECT_EQ(r.counts.bad, c.bad);
      EXPECT_EQ(r.hits, c.hits);
    }
  }
}

// Nine logs merged (a heap three levels deep), with lines of 4,093 and 4,094 characters
// and over-long ones among them: both loops take the records in the merge's order and
// count alike; the parsed-ahead loop takes the lines whole from the merge.
TEST(ReadLoop, MergedLogsInBothLoops) {
  settings_guard settings;
  verbosity = 1;
  std::vector<std::string> logs(9);
  struct timed {
    int time;
    size_t log;
    std::string host;
  };
  std::vector<timed> records;
  for (size_t log = 0; log < logs.size(); ++log) {
    for (int n = 0; n < 400; ++n) {
      const int time = 2 * n + static_cast<int>(log % 4);
      char date[32];
      std::snprintf(date, sizeof date, "01/May/2015:10:%02d:%02d", time / 60, time % 60);
      const std::string host = "h" + std::to_string(log) + "-" + std::to_string(n);
      std::string text = line(host, date, "/p");
      if (n % 50 == 7) text.insert(text.find(" HTTP"), std::string(4093 - (text.size() - 1), 'u'));
      if (n % 50 == 8) text.insert(text.find(" HTTP"), std::string(4094 - (text.size() - 1), 'u'));
      if (n % 50 == 9) text = std::string(5000, 'o') + "\n";
      logs[log] += text;
      if (n % 50 != 9) records.push_back({time, log, host});
    }
  }
  std::stable_sort(records.begin(), records.end(), [](const timed& a, const timed& b) {
    return a.time != b.time ? a.time < b.time : a.log < b.log;
  });
  std::vector<std::string> expected;
  for (const timed& r : records) expected.push_back(r.host);
  static std::vector<std::string> order;
  for (int workers : {0, 1, 3}) {
    SCOPED_TRACE(workers);
    start_month();
    std::vector<log_stream*> streams;
    std::vector<const char*> names;
    for (const std::string& log : logs) {
      streams.push_back(log_stream_open_memory(log.data(), log.size()));
      names.push_back("log");
    }
    ASSERT_TRUE(merge_start(streams.data(), names.data(), static_cast<int>(streams.size())));
    order.clear();
    read_watch watch;
    watch.after_record = [](const LogRecord& rec, record_outcome) { order.push_back(rec.host); };
    ::testing::internal::CaptureStderr();
    const read_counts counts = read_log(workers, watch);
    (void)::testing::internal::GetCapturedStderr();
    merge_stop();
    EXPECT_EQ(counts.read, 9u * 400u);
    EXPECT_EQ(counts.bad, 9u * 8u);
    EXPECT_EQ(total_hits, expected.size());
    EXPECT_TRUE(order == expected);
    start_month();
  }
}

}  // namespace
