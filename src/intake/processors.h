// The processors the run may use: the count of the process's affinity mask, bounded by
// the CPU quota of its cgroup where one is set (cgroup v2 cpu.max, v1
// cpu.cfs_quota_us and cpu.cfs_period_us, on the process's own group and the groups
// above it). The files are read as untrusted text; what does not read is ignored.
#pragma once

#include <sched.h>

#include <cstddef>

// quota microseconds of processor time in every period; quota < 0: no quota.
struct cpu_quota {
  long long quota = -1;
  long long period = 0;
};

// A cgroup v2 cpu.max text: "max PERIOD" (no quota) or "QUOTA PERIOD". false when the
// text is neither; out is then unchanged.
bool parse_cpu_max(const char* text, cpu_quota& out);

// The texts of cgroup v1 cpu.cfs_quota_us ("-1": no quota) and cpu.cfs_period_us.
// false when either does not read; out is then unchanged.
bool parse_cfs_quota(const char* quota_text, const char* period_text, cpu_quota& out);

// The tightest CPU quota of the groups that cgroup_list (the text of
// /proc/self/cgroup: id:controllers:path lines) names, read from the cgroup file
// systems mounted at root: a v2 group (no controllers) from cpu.max, a v1 group whose
// controllers include cpu from cpu.cfs_quota_us and cpu.cfs_period_us below root/cpu
// and root/cpu,cpuacct; each group's ancestors and its hierarchy's root count too.
cpu_quota cgroup_quota(const char* cgroup_list, const char* root);

// The tighter of two quotas.
cpu_quota tighter_quota(const cpu_quota& a, const cpu_quota& b);

// The processors of an affinity mask (of mask_size bytes) bounded by the quota, rounded
// up to whole processors; at least 1.
int processors_within(const cpu_set_t* mask, size_t mask_size, const cpu_quota& quota);

// The processors this process may use now (at least 1).
int usable_processors();
