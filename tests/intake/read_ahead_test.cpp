// Parsing ahead on other threads must hand out exactly what reading line by line
// gives: the same lines in the same order, the over-long lines and their dropped
// continuations, the header line, the cut fields and the prepared records.
#include "intake/read_ahead.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/temp_dir.h"
#include "intake/compressors.h"
#include "intake/log_input.h"
#include "intake/log_merge.h"
#include "driver/settings_guard.h"

namespace {

struct expected_line {
  bool overlong = false;
  bool shaped = false;
  bool header = false;
  parse_notes notes;
  record_prep prep;
  LogRecord rec{};
  line_origin origin;  // merged lines: the line's log and its number there
};

// The line-by-line loop's view of the open log, or of the merge when one is active.
std::vector<expected_line> read_line_by_line() {
  std::vector<expected_line> lines;
  const bool merged = merge_active();
  static char buf[line_size];
  line_origin origin;
  const auto read = [&] {
    return merged ? merge_read_line(buf, line_size, origin) : log_read_line(buf, line_size);
  };
  while (const int length = read()) {
    expected_line e;
    e.origin = origin;
    if (log_read_full(buf, length, line_size)) {
      e.overlong = true;
      if (merged)
        merge_drop_rest(buf, line_size);
      else
        log_drop_rest(buf, line_size);
    } else {
      e.shaped = parse_fields(buf, e.rec, e.notes) != 0;
      if (e.shaped)
        record_prepare(e.rec, e.prep);
      else
        e.header = (merged ? origin.line == 1 : lines.empty()) && std::strncmp(buf, "format=", 7) == 0;
    }
    lines.push_back(e);
  }
  return lines;
}

void expect_same(const expected_line& e, const parsed_line& got, size_t n) {
  SCOPED_TRACE("line " + std::to_string(n + 1));
  ASSERT_EQ(got.log, e.origin.log);
  ASSERT_EQ(got.log_line, e.origin.line);
  ASSERT_EQ(got.overlong, e.overlong);
  if (e.overlong) return;
  ASSERT_EQ(got.shaped, e.shaped);
  EXPECT_EQ(got.header, e.header);
  ASSERT_EQ(got.notes.truncated, e.notes.truncated);
  for (int f = 0; f < 4; ++f) {
    if (e.notes.truncated & (1u << f)) {
      EXPECT_EQ(got.notes.start[f], e.notes.start[f]);
    }
  }
  EXPECT_STREQ(got.rec.host, e.rec.host);
  EXPECT_STREQ(got.rec.date_text, e.rec.date_text);
  EXPECT_STREQ(got.rec.url, e.rec.url);
  if (!e.shaped) return;
  EXPECT_EQ(got.rec.status, e.rec.status);
  EXPECT_EQ(got.rec.bytes, e.rec.bytes);
  EXPECT_STREQ(got.rec.referrer, e.rec.referrer);
  EXPECT_STREQ(got.rec.agent, e.rec.agent);
  ASSERT_EQ(got.prep.date_ok, e.prep.date_ok);
  if (e.prep.date_ok) {
    EXPECT_STREQ(got.prep.stamp, e.prep.stamp);
    EXPECT_EQ(got.prep.time.day, e.prep.time.day);
    EXPECT_EQ(got.prep.time.hour, e.prep.time.hour);
  }
}

// Ends the test's process with a failure when its scope has not been left within the
// given time: a read that hangs fails its test instead of holding up the suite.
class watchdog {
 public:
  watchdog(int seconds, std::string what)
      : what_(std::move(what)), thread_([this, seconds] {
          std::unique_lock<std::mutex> hold(lock_);
          if (!left_.wait_for(hold, std::chrono::seconds(seconds), [this] { return done_; })) {
            std::fprintf(stderr, "still reading after %d seconds: %s\n", seconds, what_.c_str());
            std::_Exit(1);
          }
        }) {}
  ~watchdog() {
    {
      std::lock_guard<std::mutex> hold(lock_);
      done_ = true;
    }
    left_.notify_one();
    thread_.join();
  }
  watchdog(const watchdog&) = delete;
  watchdog& operator=(const watchdog&) = delete;

 private:
  std::mutex lock_;
  std::condition_variable left_;
  bool done_ = false;
  std::string what_;
  std::thread thread_;
};

// The most a comparison may take, far more than the largest log here needs even under
// the thread sanitizer.
constexpr int compare_seconds = 120;

class ReadAhead : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = test_support::make_temp_dir("tallyvane_read_ahead_");
    path_ = dir_ + "/access.log";
  }
  void TearDown() override {
    read_ahead_stop();
    merge_stop();
    log_close();
    std::remove(path_.c_str());
    ::rmdir(dir_.c_str());
  }
  void write(const std::string& text) {
    std::FILE* f = std::fopen(path_.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
  // Runs the log through both paths and compares line by line, within a time bound.
  void compare(int workers = 2) {
    const watchdog bound(compare_seconds, test_name() + ", " + std::to_string(workers) + " workers");
    ASSERT_TRUE(log_open(path_.c_str()));
    const std::vector<expected_line> expected = read_line_by_line();
    log_close();
    ASSERT_TRUE(log_open(path_.c_str()));
    expect_read_ahead_gives(expected, workers);
    log_close();
  }
  // The same for the merge of the logs.
  void compare_merged(const std::vector<std::string>& logs, int workers) {
    const watchdog bound(compare_seconds, test_name() + ", merged, " + std::to_string(workers) + " workers");
    ASSERT_TRUE(start_merge(logs));
    const std::vector<expected_line> expected = read_line_by_line();
    merge_stop();
    ASSERT_TRUE(start_merge(logs));
    expect_read_ahead_gives(expected, workers);
    merge_stop();
  }
  static std::string test_name() {
    return ::testing::UnitTest::GetInstance()->current_test_info()->name();
  }
  static bool start_merge(const std::vector<std::string>& logs) {
    static const char* const name = "log";
    std::vector<log_stream*> streams;
    std::vector<const char*> names;
    for (const std::string& log : logs) {
      streams.push_back(log_stream_open_memory(log.data(), log.size()));
      names.push_back(name);
    }
    return merge_start(streams.data(), names.data(), static_cast<int>(streams.size()));
  }
  void expect_read_ahead_gives(const std::vector<expected_line>& expected, int workers) {
    if (!read_ahead_start(workers)) GTEST_SKIP() << "no threads";
    size_t n = 0;
    while (parsed_line* got = read_ahead_next()) {
      ASSERT_LT(n, expected.size());
      expect_same(expected[n], *got, n);
      if (HasFatalFailure()) return;
      ++n;
    }
    EXPECT_EQ(n, expected.size());
    read_ahead_stop();
  }
  std::string dir_;
  std::string path_;
  settings_guard settings_;
};

TEST_F(ReadAhead, EmptyLogGivesNoLines) {
  write("");
  compare();
}

// Many chunks' worth of every kind of line: the header, good lines, over-long lines
// (just under, at and beyond the read size, and longer than a whole chunk's text), NUL
// bytes, cut fields, broken lines, bad dates and a last line without its newline.
TEST_F(ReadAhead, EveryKindOfLineInLogOrder) {
  std::mt19937 random(11);
  std::string log = "format=%h %l %u %t \"%r\" %>s %b\n";
  const std::string good =
      " - - [01/May/2015:10:00:00 +0000] \"GET /a%41/index.html HTTP/1.1\" 200 512 "
      "\"http://Ref.Example.com/x\" \"Mozilla/4.0 (compatible; MSIE 6.0)\"\n";
  for (int i = 0; i < 5000; ++i) {
    const int kind = static_cast<int>(random() % 12);
    const std::string host = "Host" + std::to_string(random() % 300) + ".example.de";
    switch (kind) {
      case 0: log += std::string(4094, 'x') + "\n"; break;   // fits one read
      case 1: log += std::string(4095, 'y') + "\n"; break;   // fills it
      case 2: log += std::string(200000, 'z') + "\n"; break; // spans many reads
      case 3: log += host + std::string(1, '\0') + good; break;
      case 4: log += std::string(80, 'h') + good; break;     // host cut
      case 5: log += host + " - - [01/May/2015:10:00:00 +0000] \"GET /" +
                     std::string(300, 'u') + "\" 200 1 \"" + std::string(2000, 'r') + "\" \"a\"\n";
              break;
      case 6: log += host + " - - [41/May/2015:10:00:00 +0000] \"GET / HTTP/1.0\" 200 1\n"; break;
      case 7: log += host + " broken\n"; break;
      case 8: log += "\n"; break;
      default: log += host + good; break;
    }
  }
  log += "last" + good.substr(0, good.size() - 1);
  write(log);
  compare();
}

// Every field at every length up to its size and beyond (cut), so that the fields'
// ends fall on every place of the sixteen-byte steps that carry them between threads.
TEST_F(ReadAhead, FieldsOfEveryLength) {
  std::string log;
  for (int n = 1; n <= 1100; ++n) {
    const std::string host = std::string(static_cast<size_t>(n % 70), 'h') + "x";
    const std::string url = "/" + std::string(static_cast<size_t>(n % 140), 'u');
    const std::string ref = "http://r.example/" + std::string(static_cast<size_t>(n), 'r');
    const std::string agent = "A" + std::string(static_cast<size_t>(n % 80), 'a');
    log += host + " - - [01/May/2015:10:00:00 +0000] \"GET " + url + " HTTP/1.0\" 200 " +
           std::to_string(n) + " \"" + ref + "\" \"" + agent + "\"\n";
  }
  write(log);
  compare();
}

// A chunk ends where a read ends, and the next one starts not knowing whether that read
// left an over-long line unfinished. Lines that fill a read (with and without a CR
// before the newline), a line of many reads and a line just short of a read, each
// placed to end a few bytes before, at and after the first chunk's text, and followed
// by good lines.
TEST_F(ReadAhead, OverLongLinesAtTheEdgeOfAChunk) {
  const std::string good =
      "h.example.org - - [01/May/2015:10:00:00 +0000] \"GET /x HTTP/1.0\" 200 7 \"-\" \"a\"\n";
  const std::string edge_lines[] = {
      std::string(line_size - 2, 'f') + "\n",         // fills a read with its newline
      std::string(line_size - 3, 'c') + "\r\n",       // the same less its CR: fits
      std::string(line_size - 2, 'r') + "\r\n",       // fills a read after its CR goes
      std::string(3 * line_size, 'm') + "\n",         // many reads
      std::string(line_size - 3, 's') + "\n",         // one short of a read
  };
  for (const std::string& edge : edge_lines) {
    for (int shift = -3; shift <= 3; ++shift) {
      SCOPED_TRACE("line of " + std::to_string(edge.size()) + " bytes, shift " +
                   std::to_string(shift));
      const size_t end = static_cast<size_t>(read_ahead_chunk_text + shift);
      std::string log;
      while (log.size() + good.size() + edge.size() + 2 < end) log += good;
      log += std::string(end - edge.size() - log.size() - 1, 'p') + "\n";  // a bad line
      log += edge;
      for (int i = 0; i < 5; ++i) log += good;
      log += edge + good;
      write(log);
      compare();
      if (HasFatalFailure()) return;
    }
  }
}

// Lines so short that a chunk's text holds more of them than a chunk has line slots:
// the main thread parses the lines the workers leave over, in their place, up to an
// over-long line that runs on into the next chunk.
TEST_F(ReadAhead, VeryShortLinesAmongGoodOnes) {
  const std::string good =
      "h.example.org - - [01/May/2015:10:00:00 +0000] \"GET /x HTTP/1.0\" 200 7 \"-\" \"a\"\n";
  std::string log(read_ahead_chunk_text / 16, '\n');
  while (log.size() + good.size() < static_cast<size_t>(read_ahead_chunk_text) - 100) log += good;
  log += std::string(3 * line_size, 'o') + "\n";
  for (int block = 0; block < 6; ++block) {
    for (int i = 0; i < 20000; ++i) log += i % 7 == 0 ? "x\n" : "\n";
    for (int i = 0; i < 3000; ++i) log += i % 500 == 0 ? std::string(5000, 'o') + "\n" : good;
  }
  write(log);
  compare();
}

// Stretches without a newline as long as the ring's text and around it, on every number
// of workers. Each is one over-long line whose dropped reads fill chunk after chunk; the
// main thread passes over those chunks, and the site thread must still get to the end of
// each, or the ring runs dry. NULs (the hole of a sparse file), one letter, and CRs,
// which end nothing without a newline; the same gzip-compressed; a stretch that starts
// the log and one that ends it without a newline.
TEST_F(ReadAhead, LongStretchesWithoutANewlineAroundTheRingSize) {
  const std::string good =
      "h.example.org - - [01/May/2015:10:00:00 +0000] \"GET /x HTTP/1.0\" 200 7 \"-\" \"a\"\n";
  const long chunk = read_ahead_chunk_text;
  const char fills[] = {'\0', 'a', '\r'};
  for (int workers = 1; workers <= read_ahead_max_workers; ++workers) {
    const long ring = read_ahead_ring_chunks(workers) * chunk;
    const long lengths[] = {ring - chunk, ring - line_size, ring - 1, ring,
                            ring + 1,     ring + line_size, ring + chunk + 7, 2 * ring};
    int n = 0;
    for (const long length : lengths) {
      const char fill = fills[n % 3];
      SCOPED_TRACE(std::to_string(workers) + " workers, " + std::to_string(length) + " times " +
                   std::to_string(fill));
      const std::string stretch(static_cast<size_t>(length), fill);
      switch (n++ % 4) {
        case 0: write(stretch + "\n" + good + good); break;
        case 3: write(good + good + stretch); break;
        default: write(good + stretch + "\n" + good + good); break;
      }
      compare(workers);
      if (HasFatalFailure()) return;
    }
    SCOPED_TRACE(std::to_string(workers) + " workers, gzip");
    write(compressors::gzip(good + std::string(static_cast<size_t>(ring + chunk), '\0') + "\n" + good));
    compare(workers);
    if (HasFatalFailure()) return;
  }
}

// Merged logs: "format=" on the first line of two of them (a header, ignored wherever
// the merge puts it) and on later lines (bad lines; one the second line of the log that
// starts with a record), among timed lines over many chunks, and an over-long line.
TEST_F(ReadAhead, HeadersOfMergedLogs) {
  const std::string header = "format=%h %l %u %t \"%r\" %>s %b\n";
  std::vector<std::string> logs(3);
  for (int i = 0; i < 6000; ++i) {
    std::string& log = logs[static_cast<size_t>(i % 3)];
    if (i < 3 && i != 1) log += header;
    char date[40];
    std::snprintf(date, sizeof date, "%02d/May/2015:%02d:%02d:00 +0000", 1 + i / 1440,
                  i / 60 % 24, i % 60);
    log += "h" + std::to_string(i % 3) + ".example.org - - [" + date +
           "] \"GET /x HTTP/1.0\" 200 7 \"-\" \"a\"\n";
    if (i == 1 || i == 3003) log += header;
    if (i == 3000) log += std::string(3 * line_size, 'o') + "\n";
  }
  for (const int workers : {1, read_ahead_max_workers}) {
    compare_merged(logs, workers);
    if (HasFatalFailure()) return;
  }
}

}  // namespace
