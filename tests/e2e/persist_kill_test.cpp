// Crash safety of the history and state files: an incremental run over a large log is
// killed with SIGKILL at many moments, from early in the read loop to the middle of
// writing the files. Each time the history and state files must be the previous
// complete versions or the new complete ones (never a mixture or a partial file), at
// most one temporary file of the killed run may remain, and running again over the
// same log must end in exactly the files of an uninterrupted run.
//
// Accepted leftover: one "<file>.tmpXXXXXX" beside the history or state file, made by
// the killed run while it was writing; nothing ever reads it.
#include <dirent.h>
#include <sys/stat.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "e2e/persist_e2e.h"

namespace persist_e2e {
namespace {

using clock_type = std::chrono::steady_clock;

const char* const kHistory = "tallyvane.hist";
const char* const kState = "tallyvane.current";

std::vector<std::string> temp_files(const std::string& dir) {
  std::vector<std::string> names = files_with_prefix(dir, std::string(kHistory) + ".tmp");
  for (const auto& name : files_with_prefix(dir, std::string(kState) + ".tmp"))
    names.push_back(name);
  return names;
}

// Size of the first temporary file of `prefix` in dir, -1 when there is none.
long long temp_size(const std::string& dir, const std::string& prefix) {
  long long size = -1;
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return size;
  while (dirent* entry = ::readdir(d)) {
    if (std::strncmp(entry->d_name, prefix.c_str(), prefix.size()) != 0) continue;
    struct stat info {};
    if (::stat((dir + "/" + entry->d_name).c_str(), &info) == 0) size = info.st_size;
    break;
  }
  ::closedir(d);
  return size;
}

void copy_previous(const std::string& from, const std::string& to) {
  write_file(to + "/" + kHistory, read_file(from + "/" + kHistory));
  write_file(to + "/" + kState, read_file(from + "/" + kState));
}

enum class kill_when { after_delay, history_temp_appears, state_temp_appears, state_temp_half };

struct kill_plan {
  kill_when when;
  double fraction;  // of the uninterrupted run's time, for after_delay
};

TEST(PersistKill, KilledRunsLeaveCompleteFilesOnly) {
  const std::vector<std::string> lines =
      generate_month({200000, 28, 60000, 60000, 20000, 500});
  const size_t split = next_hour_start(lines, 20000);

  temp_dir logs, previous, reference;
  write_file(logs / "before.log", join(lines, 0, split));
  write_file(logs / "month.log", join(lines, split, lines.size()));
  const std::vector<std::string> args{"-p", "-Q", logs / "month.log"};

  // The files before the interrupted run, and after an uninterrupted one.
  ASSERT_EQ(run_program(previous.path, {"-p", "-Q", logs / "before.log"}).status, 0);
  const std::string old_history = read_file(previous / kHistory);
  const std::string old_state = read_file(previous / kState);
  ASSERT_TRUE(read_state(old_state).complete);

  copy_previous(previous.path, reference.path);
  const auto started = clock_type::now();
  ASSERT_EQ(run_program(reference.path, args).status, 0);
  const double run_seconds =
      std::chrono::duration<double>(clock_type::now() - started).count();
  const std::string new_history = read_file(reference / kHistory);
  const std::string new_state = read_file(reference / kState);
  ASSERT_TRUE(read_state(new_state).complete);
  ASSERT_NE(new_state, old_state);
  ASSERT_NE(new_history, old_history);
  ASSERT_TRUE(temp_files(reference.path).empty());
  const long long state_size = static_cast<long long>(new_state.size());

  std::vector<kill_plan> plans;
  // Twenty moments over the whole run, the last ones after its usual end.
  for (int k = 1; k <= 20; ++k) plans.push_back({kill_when::after_delay, k * 1.2 / 20});
  plans.push_back({kill_when::history_temp_appears, 0});
  plans.push_back({kill_when::state_temp_appears, 0});
  plans.push_back({kill_when::state_temp_half, 0});

  int kept_previous_state = 0, killed_while_writing = 0;
  bool rerun_untouched_done = false;
  std::string outcomes;  // per kill: p previous files, h new history only, n both new
  for (size_t i = 0; i < plans.size(); ++i) {
    const kill_plan& plan = plans[i];
    SCOPED_TRACE("kill plan " + std::to_string(i));
    temp_dir run;
    copy_previous(previous.path, run.path);

    const pid_t pid = start_program(run.path, args);
    ASSERT_GT(pid, 0);
    const auto begin = clock_type::now();
    const auto give_up = begin + std::chrono::duration<double>(run_seconds * 3 + 5);
    const std::string history_prefix = std::string(kHistory) + ".tmp";
    const std::string state_prefix = std::string(kState) + ".tmp";
    bool reaped = false;
    for (;;) {
      bool fire = false;
      switch (plan.when) {
        case kill_when::after_delay:
          fire = clock_type::now() - begin >=
                 std::chrono::duration<double>(run_seconds * plan.fraction);
          break;
        case kill_when::history_temp_appears:
          fire = temp_size(run.path, history_prefix) >= 0;
          break;
        case kill_when::state_temp_appears:
          fire = temp_size(run.path, state_prefix) >= 0;
          break;
        case kill_when::state_temp_half:
          fire = temp_size(run.path, state_prefix) >= state_size / 2;
          break;
      }
      if (fire || clock_type::now() > give_up) break;
      if (::waitpid(pid, nullptr, WNOHANG) == pid) {
        reaped = true;
        break;
      }
      if (plan.when == kill_when::after_delay)
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    if (!reaped) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }

    const std::string history = read_file(run / kHistory);
    const std::string state = read_file(run / kState);
    EXPECT_TRUE(history == old_history || history == new_history) << "history cut or mixed";
    EXPECT_TRUE(state == old_state || state == new_state) << "state cut or mixed";
    if (state == new_state) {
      EXPECT_EQ(history, new_history) << "state saved before history";
    }
    const std::vector<std::string> left = temp_files(run.path);
    EXPECT_LE(left.size(), 1u);
    if (state == old_state) ++kept_previous_state;
    if (!left.empty()) ++killed_while_writing;
    outcomes += state == new_state ? 'n' : history == new_history ? 'h' : 'p';
    if (!left.empty()) outcomes += '+';

    // Going on after the crash: the next run over the same log completes the month
    // from whichever state survived, as if nothing had happened. A kill inside the read
    // loop changed nothing on disk; one such case is enough to run again.
    const bool untouched = state == old_state && history == old_history && left.empty();
    if (untouched && rerun_untouched_done) continue;
    if (untouched) rerun_untouched_done = true;
    run_result again = run_program(run.path, {"-p", "-q", logs / "month.log"});
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(again.err, "");
    EXPECT_EQ(read_file(run / kHistory), new_history);
    EXPECT_EQ(read_file(run / kState), new_state);
    EXPECT_EQ(temp_files(run.path), left) << "the second run left a temporary file";
  }
  // The earliest kills happen long before anything is written.
  EXPECT_GT(kept_previous_state, 0);
  std::printf("[ persist  ] run %.2f s; %d of %zu kills kept the previous state, %d left a "
              "temporary file (%s)\n",
              run_seconds, kept_previous_state, plans.size(), killed_while_writing,
              outcomes.c_str());
}

}  // namespace
}  // namespace persist_e2e
