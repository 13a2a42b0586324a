// The processors a run may use and the read-ahead threads it starts on them: quota
// texts as the kernel writes them and as a hostile or broken file might hold them,
// affinity masks against quotas, and the plan for one, two and many processors.
#include "intake/processors.h"

#include <gtest/gtest.h>

#include "intake/read_ahead.h"

namespace {

TEST(Processors, CpuMaxTexts) {
  struct row {
    const char* text;
    bool ok;
    long long quota, period;
  };
  const row rows[] = {
      {"max 100000\n", true, -1, 100000},
      {"150000 100000\n", true, 150000, 100000},
      {"50000 100000", true, 50000, 100000},
      {"", false, 0, 0},
      {"max\n", false, 0, 0},
      {"0 100000\n", false, 0, 0},
      {"-5 100000\n", false, 0, 0},
      {"100000 0\n", false, 0, 0},
      {"100000 -1\n", false, 0, 0},
      {"12abc 100000\n", false, 0, 0},
      {"100000 100000 7\n", false, 0, 0},
      {"99999999999999999999 100000\n", false, 0, 0},
      {"maximum 100000\n", false, 0, 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.text);
    cpu_quota q;
    q.quota = 7;
    q.period = 9;
    ASSERT_EQ(parse_cpu_max(r.text, q), r.ok);
    if (r.ok) {
      EXPECT_EQ(q.quota, r.quota);
      EXPECT_EQ(q.period, r.period);
    } else {
      EXPECT_EQ(q.quota, 7);  // unchanged
      EXPECT_EQ(q.period, 9);
    }
  }
}

TEST(Processors, CfsQuotaTexts) {
  cpu_quota q;
  EXPECT_TRUE(parse_cfs_quota("-1\n", "100000\n", q));
  EXPECT_EQ(q.quota, -1);
  EXPECT_TRUE(parse_cfs_quota("250000\n", "100000\n", q));
  EXPECT_EQ(q.quota, 250000);
  EXPECT_EQ(q.period, 100000);
  EXPECT_FALSE(parse_cfs_quota("0\n", "100000\n", q));
  EXPECT_FALSE(parse_cfs_quota("-2\n", "100000\n", q));
  EXPECT_FALSE(parse_cfs_quota("100000\n", "0\n", q));
  EXPECT_FALSE(parse_cfs_quota("x\n", "100000\n", q));
  EXPECT_FALSE(parse_cfs_quota("100000\n", "", q));
  EXPECT_EQ(q.quota, 250000);  // the failed reads left it alone
}

TEST(Processors, MaskBoundedByQuota) {
  struct row {
    int cpus;  // processors 0 .. cpus-1 in the mask
    long long quota, period;
    int expected;
  };
  const row rows[] = {
      {8, -1, 0, 8},            // no quota
      {8, 100000, 100000, 1},   // one processor's worth
      {8, 150000, 100000, 2},   // one and a half: rounded up
      {8, 50000, 100000, 1},    // half a processor still runs
      {2, 800000, 100000, 2},   // a quota above the mask
      {1, -1, 0, 1},
      {0, -1, 0, 1},            // an empty mask still has the processor it runs on
      {64, 400000, 100000, 4},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.cpus << " cpus, " << r.quota << "/" << r.period);
    cpu_set_t mask;
    CPU_ZERO(&mask);
    for (int i = 0; i < r.cpus; ++i) CPU_SET(i, &mask);
    cpu_quota q;
    q.quota = r.quota;
    q.period = r.period;
    EXPECT_EQ(processors_within(&mask, sizeof mask, q), r.expected);
  }
  // A mask of scattered processors counts its members, not its highest number.
  cpu_set_t scattered;
  CPU_ZERO(&scattered);
  CPU_SET(3, &scattered);
  CPU_SET(700 % CPU_SETSIZE, &scattered);
  EXPECT_EQ(processors_within(&scattered, sizeof scattered, cpu_quota{}), 2);
}

TEST(Processors, TighterQuotaOfNestedGroups) {
  const cpu_quota none;
  const cpu_quota two{200000, 100000};
  const cpu_quota half{25000, 50000};
  EXPECT_EQ(tighter_quota(none, two).quota, 200000);
  EXPECT_EQ(tighter_quota(two, none).quota, 200000);
  EXPECT_EQ(tighter_quota(two, half).quota, 25000);
  EXPECT_EQ(tighter_quota(half, two).quota, 25000);
  EXPECT_LT(tighter_quota(none, none).quota, 0);
}

TEST(Processors, PlanByProcessors) {
  // Up to three processors: no threads at all, the run reads line by line.
  const int expected[] = {0, 0, 0, 0, 2, 3, 4, 5};  // by processors 0 to 7
  for (int n = 0; n < 8; ++n) EXPECT_EQ(plan_read_ahead(n), expected[n]) << n;
  for (int n = 8; n <= 64; ++n) EXPECT_EQ(plan_read_ahead(n), read_ahead_max_workers) << n;
}

TEST(Processors, UsableIsAtLeastOne) { EXPECT_GE(usable_processors(), 1); }

}  // namespace
