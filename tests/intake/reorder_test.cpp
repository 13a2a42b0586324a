// The buffer of lines held back for ReorderSeconds: the time it orders by, the order
// lines go on in (equal times as read), when a line is due, and the cap; and the read
// loops around it: a late line counted in its own hour, a line later than the window
// under the clock's rule, the cap's message and its effect, the same on both loops.
#include "intake/reorder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/settings.h"
#include "driver/settings_guard.h"
#include "intake/log_input.h"
#include "intake/read_loop.h"
#include "lang/catalogue.h"
#include "stats/model.h"

namespace {

record_date at(int year, int month, int day, int hour, int minute, int second) {
  return {month, day, year, hour, minute, second};
}

TEST(ReorderTime, CountsSecondsAcrossDaysMonthsAndYears) {
  const struct {
    record_date from, to;
    long seconds;
  } cases[] = {
      {at(2015, 10, 10, 10, 59, 59), at(2015, 10, 10, 11, 0, 0), 1},
      {at(2015, 2, 28, 23, 59, 30), at(2015, 3, 1, 0, 0, 10), 40},
      {at(2016, 2, 28, 23, 59, 59), at(2016, 3, 1, 0, 0, 0), 86401},  // 29 February
      {at(2015, 12, 31, 23, 59, 59), at(2016, 1, 1, 0, 0, 0), 1},
      {at(1999, 12, 31, 0, 0, 0), at(2000, 12, 31, 0, 0, 0), 366L * 86400},
  };
  for (const auto& c : cases)
    EXPECT_EQ(reorder_time(c.to) - reorder_time(c.from), c.seconds)
        << c.from.year << "-" << c.from.month << "-" << c.from.day;
}

// Holds lines at the given times (each numbered by its place in log_line).
void hold_all(const std::vector<int64_t>& times) {
  for (size_t i = 0; i < times.size(); ++i) {
    parsed_line* slot = reorder_slot();
    ASSERT_NE(slot, nullptr);
    slot->log_line = i;
    reorder_hold(slot, times[i]);
  }
}

std::vector<unsigned long> take_all() {
  std::vector<unsigned long> order;
  while (parsed_line* line = reorder_oldest()) order.push_back(line->log_line);
  return order;
}

TEST(ReorderBuffer, OldestFirstAndEqualTimesAsRead) {
  ASSERT_TRUE(reorder_start(1000));
  hold_all({10, 5, 10, 7, 5, 12, 3, 10});
  EXPECT_EQ(take_all(), (std::vector<unsigned long>{6, 1, 4, 3, 0, 2, 7, 5}));
  // Emptied, the buffer starts again.
  hold_all({4, 4, 2});
  EXPECT_EQ(take_all(), (std::vector<unsigned long>{2, 0, 1}));
  reorder_stop();
}

TEST(ReorderBuffer, DueOnceMoreThanTheWindowOlder) {
  ASSERT_TRUE(reorder_start(60));
  hold_all({100, 90, 130});
  EXPECT_EQ(reorder_due(150), nullptr);  // 90 is 60 seconds older: not more
  parsed_line* due = reorder_due(151);
  ASSERT_NE(due, nullptr);
  EXPECT_EQ(due->log_line, 1u);
  EXPECT_EQ(reorder_due(151), nullptr);
  EXPECT_EQ(take_all(), (std::vector<unsigned long>{0, 2}));
  reorder_stop();
}

TEST(ReorderBuffer, AtTheCapNoSlotUntilTheOldestGoesOn) {
  ASSERT_TRUE(reorder_start(60));
  for (int i = 0; i < reorder_max_lines; ++i) {
    parsed_line* slot = reorder_slot();
    ASSERT_NE(slot, nullptr) << i;
    slot->log_line = static_cast<unsigned long>(i);
    reorder_hold(slot, reorder_max_lines - i);  // every one later than the one before
  }
  EXPECT_EQ(reorder_slot(), nullptr);
  EXPECT_TRUE(reorder_cap_news());
  EXPECT_FALSE(reorder_cap_news());  // said once
  parsed_line* oldest = reorder_oldest();
  ASSERT_NE(oldest, nullptr);
  EXPECT_EQ(oldest->log_line, static_cast<unsigned long>(reorder_max_lines - 1));
  EXPECT_NE(reorder_slot(), nullptr);
  reorder_stop();
}

std::string line(int n, const std::string& time) {
  return "192.0.2." + std::to_string(n) + " - - [10/Oct/2015:" + time +
         " +0000] \"GET /p HTTP/1.1\" 200 100 \"-\" \"A\"\n";
}

struct loop_result {
  read_counts counts;
  std::string err;
  uint32_t hits_10 = 0, hits_11 = 0;
};

loop_result run_loop(const std::string& log, int workers, int window) {
  reset_month_model();
  ReorderSeconds = window;
  EXPECT_TRUE(log_open_memory(log.data(), log.size()));
  ::testing::internal::CaptureStderr();
  loop_result r;
  r.counts = read_log(workers);
  r.err = ::testing::internal::GetCapturedStderr();
  log_close();
  r.hits_10 = hour_hits[10];
  r.hits_11 = hour_hits[11];
  reset_month_model();
  return r;
}

TEST(ReorderLoop, LateLineCountedInItsHourWithinTheWindow) {
  settings_guard settings;
  verbosity = 1;
  // 10:59:58 is written after 11:00:05 and 11:00:20: with a window of 15 seconds or
  // less, 11:00:05 has gone on by then and moved the clock into the next hour.
  const std::string log = line(1, "10:59:50") + line(2, "11:00:05") + line(3, "11:00:20") +
                          line(4, "10:59:58") + line(5, "11:00:30");
  const struct {
    int window;
    unsigned long ignored;
    uint32_t hits_10;
  } cases[] = {{0, 1, 1}, {5, 1, 1}, {15, 0, 2}, {14, 1, 1}, {60, 0, 2}};
  for (const auto& c : cases) {
    for (int workers : {0, 3}) {
      SCOPED_TRACE(std::to_string(c.window) + " seconds, workers " + std::to_string(workers));
      const loop_result r = run_loop(log, workers, c.window);
      EXPECT_EQ(r.counts.read, 5u);
      EXPECT_EQ(r.counts.ignored, c.ignored);
      EXPECT_EQ(r.hits_10, c.hits_10);
      EXPECT_EQ(r.hits_11, 3u);
      EXPECT_EQ(r.err, "");
    }
  }
}

// Lines without a usable time are never held: their messages come in their place.
TEST(ReorderLoop, BadLinesAreNotHeld) {
  settings_guard settings;
  verbosity = 1;
  const std::string log = line(1, "11:00:05") + "no shape\n" + line(2, "10:61:00") +
                          line(3, "10:59:58");
  for (int workers : {0, 3}) {
    SCOPED_TRACE(workers);
    const loop_result r = run_loop(log, workers, 60);
    EXPECT_EQ(r.counts.bad, 2u);
    EXPECT_EQ(r.hits_10, 1u);
    EXPECT_EQ(r.err, std::string(msg_bad_record) + " (STDIN, " + msg_log_line + " 2)\n" + msg_bad_date +
                         " (STDIN, " + msg_log_line + " 3)\n");
  }
}

// At the cap the oldest line goes on early and moves the clock, so a line late
// against it is judged by the clock's rule; the message comes once.
TEST(ReorderLoop, AtTheCapTheOldestGoesOnEarly) {
  settings_guard settings;
  verbosity = 1;
  for (int held : {100, reorder_max_lines + 5}) {
    std::string log;
    for (int i = 0; i < held; ++i) log += line(1 + i % 200, "11:00:00");
    log += line(250, "10:59:50");
    const bool over = held > reorder_max_lines;
    for (int workers : {0, 3}) {
      SCOPED_TRACE(std::to_string(held) + " lines, workers " + std::to_string(workers));
      const loop_result r = run_loop(log, workers, 60);
      EXPECT_EQ(r.counts.read, static_cast<unsigned long>(held + 1));
      EXPECT_EQ(r.hits_10, over ? 0u : 1u);
      EXPECT_EQ(r.hits_11, static_cast<uint32_t>(held));
      EXPECT_EQ(r.err, over ? std::string(msg_reorder_full) + " (" + std::to_string(reorder_max_lines) + ")\n"
                            : std::string());
    }
  }
}

}  // namespace
