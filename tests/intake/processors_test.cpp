// The processors a run may use and the read-ahead threads it starts on them: quota
// texts as the kernel writes them and as a hostile or broken file might hold them,
// affinity masks against quotas, and the plan for one, two and many processors.
#include "intake/processors.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "base/temp_dir.h"
#include "base/test_files.h"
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

// A cgroup tree of quota files below a temporary directory, as the kernel mounts it.
struct cgroup_tree {
  std::string root = test_support::make_temp_dir("tv_cgroup_");
  ~cgroup_tree() {
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }
  void put(const std::string& path, const std::string& text) const {
    const std::filesystem::path file = root + path;
    std::filesystem::create_directories(file.parent_path());
    test_support::write_file(file.string(), text);
  }
  void v1(const std::string& group, const char* quota, const char* period = "100000\n") const {
    put(group + "/cpu.cfs_quota_us", quota);
    put(group + "/cpu.cfs_period_us", period);
  }
};

TEST(Processors, CgroupQuotaOfTheGroupItsAncestorsAndItsController) {
  struct tree_case {
    const char* what;
    const char* list;  // /proc/self/cgroup
    std::function<void(const cgroup_tree&)> files;
    long long quota, period;
  };
  const tree_case cases[] = {
      {"v2, on an ancestor only", "0::/a/b/c\n",
       [](const cgroup_tree& t) {
         t.put("/a/cpu.max", "150000 100000\n");
         t.put("/a/b/cpu.max", "max 100000\n");
         t.put("/a/b/c/cpu.max", "max 100000\n");
       },
       150000, 100000},
      {"v2, the tighter of the group's and an ancestor's", "0::/a/b\n",
       [](const cgroup_tree& t) {
         t.put("/a/cpu.max", "300000 100000\n");
         t.put("/a/b/cpu.max", "50000 100000\n");
       },
       50000, 100000},
      {"v2, the group not below the mount: the hierarchy's root", "0::/not/here\n",
       [](const cgroup_tree& t) { t.put("/cpu.max", "200000 100000\n"); }, 200000, 100000},
      {"v1 cpu,cpuacct, on an ancestor", "4:cpu,cpuacct:/grp/sub\n",
       [](const cgroup_tree& t) { t.v1("/cpu,cpuacct/grp", "50000\n"); }, 50000, 100000},
      {"v1 cpu alone", "5:cpu:/grp\n", [](const cgroup_tree& t) { t.v1("/cpu/grp", "250000\n"); },
       250000, 100000},
      {"v1 cpu after other controllers", "6:memory,cpu:/grp\n",
       [](const cgroup_tree& t) { t.v1("/cpu/grp", "250000\n"); }, 250000, 100000},
      {"v1 cpuacct is not cpu", "3:cpuacct:/grp\n",
       [](const cgroup_tree& t) { t.v1("/cpu/grp", "50000\n"); }, -1, 0},
      {"v1 cpuset is not cpu", "2:cpuset,cpuacct:/grp\n",
       [](const cgroup_tree& t) { t.v1("/cpu,cpuacct/grp", "50000\n"); }, -1, 0},
      {"v1 named hierarchy", "1:name=cpu:/grp\n", [](const cgroup_tree& t) { t.v1("/cpu/grp", "50000\n"); },
       -1, 0},
      {"v1 without a quota, v2 with one", "5:cpu:/grp\n0::/g\n",
       [](const cgroup_tree& t) {
         t.v1("/cpu/grp", "-1\n");
         t.put("/g/cpu.max", "100000 50000\n");
       },
       100000, 50000},
      {"no quota anywhere", "0::/g\n", [](const cgroup_tree& t) { t.put("/g/cpu.max", "max 100000\n"); },
       -1, 0},
  };
  for (const tree_case& c : cases) {
    SCOPED_TRACE(c.what);
    const cgroup_tree tree;
    c.files(tree);
    const cpu_quota q = cgroup_quota(c.list, tree.root.c_str());
    EXPECT_EQ(q.quota, c.quota);
    if (c.quota > 0) {
      EXPECT_EQ(q.period, c.period);
    }
  }
}

TEST(Processors, PlanByProcessors) {
  // Up to three processors: no threads at all, the run reads line by line.
  const int expected[] = {0, 0, 0, 0, 2, 3, 4, 5};  // by processors 0 to 7
  for (int n = 0; n < 8; ++n) EXPECT_EQ(plan_read_ahead(n), expected[n]) << n;
  for (int n = 8; n <= 64; ++n) EXPECT_EQ(plan_read_ahead(n), read_ahead_max_workers) << n;
}

TEST(Processors, UsableIsAtLeastOne) { EXPECT_GE(usable_processors(), 1); }

}  // namespace
