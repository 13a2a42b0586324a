// The processors the run may use: sched_getaffinity for the mask, /proc/self/cgroup for
// the process's groups and their CPU quota files under /sys/fs/cgroup. Runs once per run,
// before the read loop; every file is optional and read with a bounded buffer.
#include "intake/processors.h"

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

// A decimal number filling the text up to its end or a blank or newline; false on
// anything else (signs only where allowed, no overflow).
bool read_number(const char*& text, long long& out, bool allow_minus) {
  const char* p = text;
  if (*p == '-' && !allow_minus) return false;
  char* end = nullptr;
  errno = 0;
  const long long value = std::strtoll(p, &end, 10);
  if (end == p || errno != 0) return false;
  if (*end != '\0' && *end != ' ' && *end != '\n') return false;
  if (p[0] == ' ' || p[0] == '+' || p[0] == '\t') return false;
  out = value;
  text = end;
  return true;
}

bool only_newline(const char* text) {
  if (*text == '\n') ++text;
  return *text == '\0';
}

// Reads a small file into buf; false when it cannot be read.
bool read_small_file(const std::string& path, char* buf, size_t size) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  size_t got = 0;
  while (got + 1 < size) {
    const ssize_t n = ::read(fd, buf + got, size - 1 - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  buf[got] = '\0';
  return got > 0;
}

// The quota that applies to the group at path below the hierarchy's root: the
// tightest of the group's own and its ancestors', the hierarchy's root included.
// Inside a container the group's path may not exist below the mount: its root then
// holds the container's quota.
template <typename ReadGroup>
cpu_quota walk_up(const std::string& root, std::string path, ReadGroup read_group) {
  cpu_quota best;
  for (;;) {
    cpu_quota here;
    if (read_group(root + path, here)) best = tighter_quota(best, here);
    if (path.empty() || path == "/") break;
    const size_t slash = path.find_last_of('/');
    path = slash == std::string::npos ? std::string() : path.substr(0, slash);
  }
  return best;
}

bool read_v2_group(const std::string& dir, cpu_quota& out) {
  char buf[128];
  return read_small_file(dir + "/cpu.max", buf, sizeof buf) && parse_cpu_max(buf, out);
}

bool read_v1_group(const std::string& dir, cpu_quota& out) {
  char quota[64];
  char period[64];
  return read_small_file(dir + "/cpu.cfs_quota_us", quota, sizeof quota) &&
         read_small_file(dir + "/cpu.cfs_period_us", period, sizeof period) &&
         parse_cfs_quota(quota, period, out);
}

// Whether a comma-separated controller list names the cpu controller.
bool names_cpu(const std::string& controllers) {
  size_t at = 0;
  while (at <= controllers.size()) {
    size_t comma = controllers.find(',', at);
    if (comma == std::string::npos) comma = controllers.size();
    if (controllers.compare(at, comma - at, "cpu") == 0) return true;
    at = comma + 1;
  }
  return false;
}

}  // namespace

cpu_quota cgroup_quota(const char* cgroup_list, const char* root) {
  const std::string mount(root);
  cpu_quota best;
  for (const char* line = cgroup_list; *line != '\0';) {
    const char* end = std::strchr(line, '\n');
    const std::string text(line, end != nullptr ? static_cast<size_t>(end - line) : std::strlen(line));
    // id:controllers:path
    const size_t first = text.find(':');
    const size_t second = first != std::string::npos ? text.find(':', first + 1) : std::string::npos;
    if (second != std::string::npos && second + 1 < text.size() && text[second + 1] == '/') {
      const std::string controllers = text.substr(first + 1, second - first - 1);
      const std::string path = text.substr(second + 1);
      if (controllers.empty()) {
        best = tighter_quota(best, walk_up(mount, path, read_v2_group));
      } else if (names_cpu(controllers)) {
        for (const char* hierarchy : {"/cpu", "/cpu,cpuacct"})
          best = tighter_quota(best, walk_up(mount + hierarchy, path, read_v1_group));
      }
    }
    if (end == nullptr) break;
    line = end + 1;
  }
  return best;
}

int usable_processors() {
  char list[4096];
  const cpu_quota quota = read_small_file("/proc/self/cgroup", list, sizeof list)
                              ? cgroup_quota(list, "/sys/fs/cgroup")
                              : cpu_quota{};
  for (int cpus = 1024; cpus <= 1 << 16; cpus *= 2) {
    cpu_set_t* set = CPU_ALLOC(cpus);
    if (set == nullptr) break;
    const size_t size = CPU_ALLOC_SIZE(cpus);
    CPU_ZERO_S(size, set);
    if (::sched_getaffinity(0, size, set) == 0) {
      const int count = processors_within(set, size, quota);
      CPU_FREE(set);
      return count;
    }
    const bool too_small = errno == EINVAL;
    CPU_FREE(set);
    if (!too_small) break;
  }
  // No mask to be had: the machine's processors, bounded by the quota all the same.
  cpu_set_t all;
  CPU_ZERO(&all);
  const unsigned n = std::thread::hardware_concurrency();
  for (unsigned i = 0; i < n && i < CPU_SETSIZE; ++i) CPU_SET(i, &all);
  return processors_within(&all, sizeof all, quota);
}

bool parse_cpu_max(const char* text, cpu_quota& out) {
  long long quota = -1;
  const char* p = text;
  if (std::strncmp(p, "max", 3) == 0) {
    p += 3;
  } else if (!read_number(p, quota, false) || quota <= 0) {
    return false;
  }
  if (*p != ' ') return false;
  ++p;
  long long period = 0;
  if (!read_number(p, period, false) || period <= 0 || !only_newline(p)) return false;
  out.quota = quota;
  out.period = period;
  return true;
}

bool parse_cfs_quota(const char* quota_text, const char* period_text, cpu_quota& out) {
  long long quota = 0;
  long long period = 0;
  const char* q = quota_text;
  const char* p = period_text;
  if (!read_number(q, quota, true) || !only_newline(q)) return false;
  if (!read_number(p, period, false) || period <= 0 || !only_newline(p)) return false;
  if (quota == 0 || quota < -1) return false;
  out.quota = quota;
  out.period = period;
  return true;
}

cpu_quota tighter_quota(const cpu_quota& a, const cpu_quota& b) {
  if (a.quota < 0 || a.period <= 0) return b;
  if (b.quota < 0 || b.period <= 0) return a;
  // a.quota / a.period <= b.quota / b.period, without overflow for any sane value.
  const long double left = static_cast<long double>(a.quota) * b.period;
  const long double right = static_cast<long double>(b.quota) * a.period;
  return left <= right ? a : b;
}

int processors_within(const cpu_set_t* mask, size_t mask_size, const cpu_quota& quota) {
  const int affinity = mask != nullptr ? CPU_COUNT_S(mask_size, mask) : 0;
  int n = affinity > 0 ? affinity : 1;
  if (quota.quota > 0 && quota.period > 0) {
    const long long whole = quota.quota / quota.period + (quota.quota % quota.period != 0);
    if (whole < n) n = static_cast<int>(whole);
  }
  return n > 0 ? n : 1;
}
