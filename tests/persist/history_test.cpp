// The history file: reading month lines into their slots (field by field, invalid
// months reported), writing the slots back in calendar order, and keeping the previous
// file whenever a write cannot be completed.
#include "persist/history.h"

#include <sys/stat.h>

#include "base/unprivileged.h"
#include "lang/catalogue.h"
#include "persist/persist_fixture.h"

namespace persist_test {
namespace {

using HistoryTest = PersistTest;

struct slot_values {
  int month, year;
  uint64_t hits, files, sites;
  double kbytes;
  int first, last;
};

slot_values slot(int i) {
  return {history_month[i], history_year[i],  history_hits[i],      history_files[i],
          history_sites[i], history_kbytes[i], history_first_day[i], history_last_day[i]};
}

void expect_slot(int i, const slot_values& want) {
  slot_values got = slot(i);
  SCOPED_TRACE("slot " + std::to_string(i));
  EXPECT_EQ(got.month, want.month);
  EXPECT_EQ(got.year, want.year);
  EXPECT_EQ(got.hits, want.hits);
  EXPECT_EQ(got.files, want.files);
  EXPECT_EQ(got.sites, want.sites);
  EXPECT_DOUBLE_EQ(got.kbytes, want.kbytes);
  EXPECT_EQ(got.first, want.first);
  EXPECT_EQ(got.last, want.last);
}

void expect_all_empty() {
  for (int i = 0; i < 12; ++i) expect_slot(i, {0, 0, 0, 0, 0, 0, 0, 0});
}

TEST_F(HistoryTest, ReadsSlotsAndWritesThemBackInCalendarOrder) {
  verbosity = 2;
  write_file("tallyvane.hist",
             "12 1998 900 800 70 1234 1 31\n"
             "1 1999 812 640 97 455 1 31\n"
             "2 1999 10 5 3 7 2 27\n");
  testing::internal::CaptureStdout();
  history_read();
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            std::string(msg_reading_history) + " tallyvane.hist\n");
  expect_slot(0, {1, 1999, 812, 640, 97, 455, 1, 31});
  expect_slot(1, {2, 1999, 10, 5, 3, 7, 2, 27});
  expect_slot(11, {12, 1998, 900, 800, 70, 1234, 1, 31});

  history_kbytes[1] = 7.6;  // kept with its fraction, written rounded
  testing::internal::CaptureStdout();
  history_write();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), std::string(msg_saving_history) + "\n");
  EXPECT_EQ(read_file("tallyvane.hist"),
            "1 1999 812 640 97 455 1 31\n"
            "2 1999 10 5 3 8 2 27\n"
            "12 1998 900 800 70 1234 1 31\n");
  EXPECT_EQ(dir_entries(), std::vector<std::string>{"tallyvane.hist"});
}

TEST_F(HistoryTest, WriteLeavesOutEmptySlotsAndMonthsWithoutHits) {
  history_month[2] = 3;
  history_year[2] = 2000;
  history_hits[2] = 0;  // reported month without hits
  history_files[2] = 5;
  history_month[4] = 0;  // empty slot holding stray numbers
  history_hits[4] = 9;
  history_month[5] = 6;
  history_year[5] = 2000;
  history_hits[5] = 9223372036854775807u;
  history_kbytes[5] = 6e12;
  history_first_day[5] = 3;
  history_last_day[5] = 30;
  history_write();
  EXPECT_EQ(read_file("tallyvane.hist"), "6 2000 9223372036854775807 0 0 6000000000000 3 30\n");
}

TEST_F(HistoryTest, InvalidMonthLinesAreReportedAndChangeNoSlot) {
  struct Case {
    const char* line;
    int reported;
  } cases[] = {
      {"13 1999 1 1 1 1 1 1\n", 13},
      {"\n", 0},
      {"x 1999 1 1 1 1 1 1\n", 0},
      {"0 1999 1 1 1 1 1 1\n", 0},
      {"-3 1999 1 1 1 1 1 1\n", -3},
      {"99999999999 1999 1 1 1 1 1 1\n", 2147483647},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    write_file("tallyvane.hist", std::string("4 1999 1 2 3 4 5 6\n") + c.line);
    testing::internal::CaptureStderr();
    history_read();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              std::string(msg_history_bad_record) + " (mth=" + std::to_string(c.reported) +
                  ")\n");
    for (int i = 0; i < 12; ++i) {
      if (i != 3) expect_slot(i, {0, 0, 0, 0, 0, 0, 0, 0});
    }
    expect_slot(3, {4, 1999, 1, 2, 3, 4, 5, 6});
  }
}

TEST_F(HistoryTest, LaterLineOfAMonthReplacesFieldByField) {
  write_file("tallyvane.hist",
             "3 1999 812 640 97 455 1 31\n"
             "3 2000 900\n"               // stops after hits: the rest stays
             "5 1999 10 3 4 5 6 7\n"
             "5 1999 10 abc 3 4 5 6\n"    // stops at the bad field
             "7 1999 9223372036854775807 4294967296 1 1.5 1 2\n");  // the largest count
  history_read();
  expect_slot(2, {3, 2000, 900, 640, 97, 455, 1, 31});
  expect_slot(4, {5, 1999, 10, 3, 4, 5, 6, 7});
  expect_slot(6, {7, 1999, 9223372036854775807u, 4294967296u, 1, 1.5, 1, 2});
}

// A line holding a value no run writes is passed over with the file's name and the
// line's number; the slot keeps an earlier good line of its month, and the line is
// not written back.
TEST_F(HistoryTest, DamagedLinesArePassedOverAndNotWrittenBack) {
  const char* const damaged[] = {
      "1 2015 -5 18446744073709551615 99999999999 nan 1 31\n",
      "1 2015 5 9223372036854775808 1 1 1 31\n",  // a count of 2^63, beyond the limit
      "1 2015 5 5 18446744073709551616 1 1 31\n",  // beyond 64 bits
      "1 2015 5 5 5 inf 1 31\n",
      "1 2015 5 5 5 -1 1 31\n",
      "1 2015 5 5 5 1e309 1 31\n",
      "1 2147483647 5 5 5 1 1 31\n",
      "1 -1 5 5 5 1 1 31\n",  // the years of a log's dates: 0 to 9999
      "1 10000 5 5 5 1 1 31\n",
      "1 2015 5 5 5 1 0 31\n",
      "1 2015 5 5 5 1 1 32\n",
      "1 2015 5 5 5 1 20 3\n",  // first day after the last
      "1 2015 -5\n",             // also in a line cut short
      "1 2015 5 5 5 1 31\n",     // cut short, its last day before its first
  };
  for (const char* line : damaged) {
    SCOPED_TRACE(line);
    reset_store();
    write_file("tallyvane.hist", std::string("1 2014 10 9 8 7 2 30\n") + line +
                                     "2 2015 3 2 1 1 1 28\n");
    testing::internal::CaptureStderr();
    history_read();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              std::string(msg_history_bad_line) + " tallyvane.hist:2\n");
    expect_slot(0, {1, 2014, 10, 9, 8, 7, 2, 30});
    expect_slot(1, {2, 2015, 3, 2, 1, 1, 1, 28});
    history_write();
    EXPECT_EQ(read_file("tallyvane.hist"), "1 2014 10 9 8 7 2 30\n2 2015 3 2 1 1 1 28\n");
  }

  // A line cut short over an empty slot would leave a month without days.
  for (const char* line : {"4 2015 5 abc\n", "4\n"}) {
    SCOPED_TRACE(line);
    reset_store();
    write_file("tallyvane.hist", line);
    testing::internal::CaptureStderr();
    history_read();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              std::string(msg_history_bad_line) + " tallyvane.hist:1\n");
    expect_all_empty();
  }

  // Line numbers count the file's lines, not the reads of a long one, and a NUL byte
  // within a line does not hide its end.
  const char nul_in_line[] = "1 1999 5 4 3 2 1 31\0 junk\n2 10000 5 4 3 2 1 28\n";
  const std::string numbered[] = {
      std::string(5000, ' ') + "\n1 10000 1 1 1 1 1 1\n",
      std::string(nul_in_line, sizeof nul_in_line - 1),
  };
  for (const std::string& text : numbered) {
    write_file("tallyvane.hist", text);
    testing::internal::CaptureStderr();
    history_read();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(std::string(msg_history_bad_line) + " tallyvane.hist:2\n"),
              std::string::npos)
        << err;
  }
}

// The ends of the year range of a log's dates, read and stored: a month a run
// reports is one the next run reads back.
TEST_F(HistoryTest, YearsZeroAndNineThousandNineHundredNinetyNineReadAndStore) {
  write_file("tallyvane.hist", "1 0 5 4 3 2 1 31\n12 9999 5 4 3 2 1 31\n");
  testing::internal::CaptureStderr();
  history_read();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  expect_slot(0, {1, 0, 5, 4, 3, 2, 1, 31});
  expect_slot(11, {12, 9999, 5, 4, 3, 2, 1, 31});

  reset_store();
  for (const int year : {0, 9999}) {
    clock_month = year == 0 ? 2 : 11;
    clock_year = year;
    total_hits = 7;
    store_history_month();
  }
  history_write();
  EXPECT_EQ(read_file("tallyvane.hist"), "2 0 7 0 0 0 1 1\n11 9999 7 0 0 0 1 1\n");
  history_read();
  expect_slot(1, {2, 0, 7, 0, 0, 0, 1, 1});
  expect_slot(10, {11, 9999, 7, 0, 0, 0, 1, 1});
}

// Only a regular file is read: anything else at the name is passed over at once
// with a warning (a FIFO would hold the open, a device would never end), as is a file
// that may not be read, and a file longer than any history is read to a bound.
TEST_F(HistoryTest, WhatIsNoReadableHistoryIsPassedOverWithTheReason) {
  ASSERT_EQ(mkfifo("fifo", 0644), 0);
  ASSERT_EQ(symlink("/dev/zero", "zero"), 0);
  ASSERT_EQ(mkdir("dir", 0755), 0);
  for (const char* name : {"fifo", "zero", "dir", "/dev/null"}) {
    SCOPED_TRACE(name);
    HistoryName = name;
    history_month[0] = 1;
    testing::internal::CaptureStderr();
    history_read();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              std::string(msg_history_read_error) + " " + name + ": " + msg_not_regular_file +
                  "\n");
    expect_all_empty();
  }

  // A file that cannot be read is named with the reason, not taken for a missing one.
  write_file("unreadable.hist", "1 1999 5 4 3 2 1 31\n");
  ASSERT_EQ(chmod("unreadable.hist", 0), 0);
  test_support::give_to_unprivileged(work_dir_);
  HistoryName = "unreadable.hist";
  test_support::as_unprivileged([] {
    testing::internal::CaptureStderr();
    history_read();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              std::string(msg_history_read_error) + " unreadable.hist: Permission denied\n");
    expect_all_empty();
  });

  HistoryName = "tallyvane.hist";
  std::string lines;
  for (int i = 0; i < 10001; ++i) lines += "3 1999 " + std::to_string(i + 1) + " 1 1 1 1 31\n";
  write_file("tallyvane.hist", lines);
  testing::internal::CaptureStderr();
  history_read();
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            std::string(msg_history_too_long) + " tallyvane.hist:10000\n");
  expect_slot(2, {3, 1999, 10000, 1, 1, 1, 1, 31});
}

TEST_F(HistoryTest, MissingFileEmptiesTheSlots) {
  verbosity = 2;
  history_month[0] = 1;
  history_hits[0] = 5;
  testing::internal::CaptureStdout();
  history_read();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), std::string(msg_history_not_found) + "\n");
  expect_all_empty();

  verbosity = 1;  // informational messages are level 2 only
  testing::internal::CaptureStdout();
  history_read();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(HistoryTest, UnwritableFileIsReportedAndThePreviousOneKept) {
  verbosity = 2;
  const std::string previous = "1 1999 812 640 97 455 1 31\n";
  for (int i = 0; i < 12; ++i) {  // some 700 bytes of history
    history_month[i] = i + 1;
    history_year[i] = 1999;
    history_hits[i] = history_files[i] = history_sites[i] = 4294967295u;
    history_kbytes[i] = 6e12;
  }

  // Directory of the file missing.
  HistoryName = "missing_dir/tallyvane.hist";
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  history_write();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            std::string(msg_history_write_error) +
                " missing_dir/tallyvane.hist: No such file or directory\n");

  // Writing fails part-way (the file size limit holds for root as well).
  HistoryName = "tallyvane.hist";
  write_file("tallyvane.hist", previous);
  {
    file_size_limit limit(200);  // room for the captured message, not for the history
    testing::internal::CaptureStderr();
    history_write();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              std::string(msg_history_write_error) + " tallyvane.hist: File too large\n");
  }
  EXPECT_EQ(read_file("tallyvane.hist"), previous);
  EXPECT_EQ(dir_entries(), std::vector<std::string>{"tallyvane.hist"});

  // Directory without write permission (checked as an unprivileged user).
  ASSERT_EQ(mkdir("locked", 0755), 0);
  write_file("locked/tallyvane.hist", previous);
  test_support::give_to_unprivileged(work_dir_);
  ASSERT_EQ(chmod("locked", 0555), 0);
  HistoryName = "locked/tallyvane.hist";
  test_support::as_unprivileged([&previous] {
    testing::internal::CaptureStderr();
    history_write();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              std::string(msg_history_write_error) + " locked/tallyvane.hist: Permission denied\n");
    EXPECT_EQ(read_file("locked/tallyvane.hist"), previous);
    EXPECT_EQ(dir_entries("locked"), std::vector<std::string>{"tallyvane.hist"});
  });
  chmod("locked", 0755);

  // At level 0 the failure is silent.
  verbosity = 0;
  HistoryName = "missing_dir/tallyvane.hist";
  testing::internal::CaptureStderr();
  history_write();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
}  // namespace persist_test
