// A run bound to one processor (the affinity mask set in the child before exec) reads
// line by line: it never starts a thread, and its pages are those of an unbound run.
// The log comes through a pipe, so that the test can look at the running process's
// threads while the read loop waits for more input.
#include <fcntl.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "e2e/driver_run.h"

namespace {

namespace fs = std::filesystem;

const std::string kLines =
    "10.0.0.1 - - [01/Mar/2024:00:00:00 +0000] \"GET / HTTP/1.0\" 200 100 \"-\" \"Lynx/2.8\"\n"
    "10.0.0.2 - - [01/Mar/2024:00:10:00 +0000] \"GET /a HTTP/1.0\" 200 200 \"-\" \"Lynx/2.8\"\n";
const std::string kMore =
    "10.0.0.3 - - [01/Mar/2024:01:00:00 +0000] \"GET /b HTTP/1.0\" 404 0 \"-\" \"Lynx/2.8\"\n";

int task_count(pid_t pid) {
  int n = 0;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
    (void)entry;
    ++n;
  }
  return n;
}

// Waits until the pipe holds nothing more: the program has read all written so far.
bool drained(int fd) {
  for (int i = 0; i < 2000; ++i) {
    int pending = 0;
    if (::ioctl(fd, FIONREAD, &pending) == 0 && pending == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

struct bound_run {
  int status = -1;
  int tasks = 0;  // threads of the process while its read loop waited for input
};

// Runs the English program on the log lines through a pipe, bound to one processor
// when cpu >= 0, writing into out.
bound_run run_bound(int cpu, const std::string& out) {
  bound_run result;
  int fds[2];
  if (::pipe(fds) != 0) return result;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(fds[0], STDIN_FILENO);
    ::close(fds[0]);
    ::close(fds[1]);
    if (cpu >= 0) {
      cpu_set_t one;
      CPU_ZERO(&one);
      CPU_SET(cpu, &one);
      if (::sched_setaffinity(0, sizeof one, &one) != 0) ::_exit(126);
    }
    ::execl(TALLYVANE_EN, "tallyvane", "-Q", "-o", out.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(fds[0]);
  // The opening read takes what is there; the second batch is read by the read loop,
  // which has then started whatever threads it uses.
  ::signal(SIGPIPE, SIG_IGN);
  bool ok = ::write(fds[1], kLines.data(), kLines.size()) == static_cast<ssize_t>(kLines.size()) &&
            drained(fds[1]);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ok = ok && ::write(fds[1], kMore.data(), kMore.size()) == static_cast<ssize_t>(kMore.size()) &&
       drained(fds[1]);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  result.tasks = ok ? task_count(pid) : -1;
  ::close(fds[1]);
  int status = 0;
  if (::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) result.status = WEXITSTATUS(status);
  return result;
}

TEST(DriverAffinity, OneProcessorReadsLineByLine) {
  cpu_set_t mine;
  CPU_ZERO(&mine);
  ASSERT_EQ(::sched_getaffinity(0, sizeof mine, &mine), 0);
  int cpu = 0;
  while (cpu < CPU_SETSIZE && !CPU_ISSET(cpu, &mine)) ++cpu;
  ASSERT_LT(cpu, CPU_SETSIZE);

  char pattern[4096];
  std::snprintf(pattern, sizeof pattern, "%s/tv_affinity_XXXXXX",
                fs::temp_directory_path().c_str());
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const std::string root = pattern;
  fs::create_directories(root + "/bound");
  fs::create_directories(root + "/free");

  const bound_run bound = run_bound(cpu, root + "/bound");
  EXPECT_EQ(bound.status, 0);
  EXPECT_EQ(bound.tasks, 1) << "threads of a run bound to one processor";

  const bound_run free = run_bound(-1, root + "/free");
  EXPECT_EQ(free.status, 0);
  // The same files; the pages carry the time they were made, the charts must agree.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(root + "/free"))
    names.push_back(entry.path().filename().string());
  EXPECT_GE(names.size(), 5u);
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const std::string a = driver_e2e::read_file(root + "/bound/" + name);
    const std::string b = driver_e2e::read_file(root + "/free/" + name);
    EXPECT_FALSE(a.empty());
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".gif") == 0) {
      EXPECT_EQ(a, b);
    } else {
      EXPECT_EQ(a.size(), b.size());
    }
  }
  std::error_code ignored;
  fs::remove_all(root, ignored);
}

}  // namespace
