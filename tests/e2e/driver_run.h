// Runs a built program in a private directory and captures its exit status and the
// bytes of its standard output and standard error separately.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "base/temp_dir.h"
#include "base/test_files.h"

extern char** environ;

namespace driver_e2e {

using test_support::read_file;
using test_support::write_file;

// The text with each elapsed time and its rate (" 1.23 seconds, 4567/sec", in either
// edition's words) as " T", so that two runs' outputs compare.
inline std::string without_elapsed(const std::string& text) {
  static const std::regex elapsed(" [0-9]+\\.[0-9]{2} [A-Za-z]+(, [0-9]+/sec)?");
  return std::regex_replace(text, elapsed, " T");
}

// The page with its times of generation ("22-Dec-2025 03:34 GMT") as "TIME".
inline std::string without_page_time(const std::string& page) {
  static const std::regex generated("[0-9]{2}-[A-Z][a-z]{2}-[0-9]{4} [0-9]{2}:[0-9]{2} [A-Za-z0-9+-]+");
  return std::regex_replace(page, generated, "TIME");
}

// A state file without its positions section, which names the logs read by the hashes
// of their first bytes: two runs over the same lines in other files compare so.
inline std::string without_positions(const std::string& state) {
  const size_t head = state.find("\n# -positions- ");
  if (head == std::string::npos) return state;
  const std::string end = "# End Of Table - positions\n";
  const size_t tail = state.find(end, head);
  if (tail == std::string::npos) return state;
  return state.substr(0, head + 1) + state.substr(tail + end.size());
}

struct run_result {
  int status = -1;  // exit status, or -1 when the program did not exit normally
  long max_rss_kb = 0;  // the program's peak resident memory
  std::string out;
  std::string err;
};

// A temporary directory: the program runs in work/, its captured streams lie beside.
struct run_dir {
  std::string root;
  std::string work;
  int seconds_allowed = 0;  // a run still going after this long is killed (0: no bound)

  run_dir() {
    root = test_support::make_temp_dir("tv_e2e_");
    work = root + "/work";
    std::filesystem::create_directories(work);
  }
  ~run_dir() {
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }
  run_dir(const run_dir&) = delete;
  run_dir& operator=(const run_dir&) = delete;

  std::string path(const std::string& name) const { return work + "/" + name; }
  void put(const std::string& name, const std::string& bytes) const { write_file(path(name), bytes); }
  std::string get(const std::string& name) const { return read_file(path(name)); }
  bool has(const std::string& name) const { return std::filesystem::exists(path(name)); }

  // Names of the files in a directory below work/ ("" for work/ itself), sorted.
  std::vector<std::string> files(const std::string& sub = "") const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(sub.empty() ? work : path(sub)))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  // Runs program with argv[0] "tallyvane" and the given arguments in work/; standard
  // input comes from stdin_name below work/ (or /dev/null). A run killed for taking
  // longer than seconds_allowed did not exit normally (status -1).
  run_result run(const char* program, const std::vector<std::string>& args,
                 const std::string& stdin_name = "") const {
    const std::string out_path = root + "/stdout";
    const std::string err_path = root + "/stderr";
    const std::string in_path = stdin_name.empty() ? "/dev/null" : path(stdin_name);

    std::vector<std::string> words{"tallyvane"};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(&w[0]);
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, work.c_str());
    posix_spawn_file_actions_addopen(&actions, 0, in_path.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

    run_result result;
    pid_t pid = 0;
    if (posix_spawn(&pid, program, &actions, nullptr, argv.data(), environ) == 0) {
      if (seconds_allowed > 0) wait_or_kill(pid);
      int status = 0;
      rusage usage{};
      if (::wait4(pid, &status, 0, &usage) == pid && WIFEXITED(status)) {
        result.status = WEXITSTATUS(status);
        result.max_rss_kb = usage.ru_maxrss;
      }
    }
    posix_spawn_file_actions_destroy(&actions);
    result.out = read_file(out_path);
    result.err = read_file(err_path);
    return result;
  }

  // Waits up to seconds_allowed for the program to end, and kills it when it has not;
  // the caller reaps it. Without a process descriptor (kernels before 5.3) it waits.
  void wait_or_kill(pid_t pid) const {
    const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0) return;
    pollfd ended{fd, POLLIN, 0};
    int ready;
    do ready = ::poll(&ended, 1, seconds_allowed * 1000);
    while (ready < 0 && errno == EINTR);
    if (ready == 0) ::kill(pid, SIGKILL);
    ::close(fd);
  }
};

inline std::string data_file(const std::string& name) {
  return read_file(std::string(TEST_DATA_DIR) + "/" + name);
}

}  // namespace driver_e2e
