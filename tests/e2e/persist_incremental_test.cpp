// Incremental runs: a month's log processed in two runs with -p (the state file
// carrying the month between them) ends in the same totals, series, response counts,
// history line and table entries as one run over the whole log.
#include <sys/file.h>
#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "base/unprivileged.h"
#include "e2e/persist_e2e.h"

namespace persist_e2e {
namespace {

TEST(PersistIncremental, TwoRunsSplitAtAnHourEqualOneRun) {
  const std::vector<std::string> lines =
      generate_month({4000, 6, 300, 200, 150, 12});
  const size_t split = next_hour_start(lines, lines.size() / 2);
  ASSERT_LT(split, lines.size());

  temp_dir logs, whole, pieces;
  write_file(logs / "whole.log", join(lines, 0, lines.size()));
  write_file(logs / "first.log", join(lines, 0, split));
  write_file(logs / "second.log", join(lines, split, lines.size()));

  run_result one = run_program(whole.path, {"-p", "-q", logs / "whole.log"});
  ASSERT_EQ(one.status, 0) << one.err;
  EXPECT_EQ(one.err, "");

  run_result first = run_program(pieces.path, {"-p", "-q", logs / "first.log"});
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(first.err, "");
  const std::string first_history = read_file(pieces / "tallyvane.hist");
  run_result second = run_program(pieces.path, {"-p", "-q", logs / "second.log"});
  ASSERT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(second.err, "");

  const std::string history = read_file(whole / "tallyvane.hist");
  EXPECT_EQ(history.rfind("3 1999 4000 ", 0), 0u) << history;
  EXPECT_NE(first_history, history) << "the first piece alone must give a smaller month";
  EXPECT_EQ(read_file(pieces / "tallyvane.hist"), history);

  state_sections expected = read_state(read_file(whole / "tallyvane.current"));
  state_sections got = read_state(read_file(pieces / "tallyvane.current"));
  ASSERT_TRUE(expected.complete);
  ASSERT_TRUE(got.complete);
  EXPECT_EQ(expected.fixed[2].rfind("4000 ", 0), 0u) << expected.fixed[2];
  for (size_t i = 0; i < expected.fixed.size(); ++i)
    EXPECT_EQ(got.fixed[i], expected.fixed[i]) << "line " << i + 1;
  const char* names[] = {"monthly sites", "daily sites", "urls", "referrers", "agents"};
  for (size_t t = 0; t < expected.tables.size(); ++t) {
    SCOPED_TRACE(names[t]);
    EXPECT_FALSE(expected.tables[t].empty());
    EXPECT_EQ(got.tables[t], expected.tables[t]);
  }
}

// Polls until ready() holds; false after about ten seconds.
template <typename Ready>
bool wait_for(Ready ready) {
  for (int i = 0; i < 10000; ++i) {
    if (ready()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

TEST(PersistIncremental, ConcurrentRunsTakeTurnsAndLoseNothing) {
  const std::vector<std::string> lines = generate_month({4000, 6, 300, 200, 150, 12});
  const size_t split = next_hour_start(lines, lines.size() / 2);
  temp_dir logs, out;
  write_file(logs / "first.log", join(lines, 0, split));
  write_file(logs / "second.log", join(lines, split, lines.size()));
  // A link planted at a lock file's name changes nothing and is left alone.
  const std::string planted = out / ".tallyvane.lock";
  ASSERT_EQ(::symlink((logs / "planted").c_str(), planted.c_str()), 0);

  // The test holds the output directory's lock: the first run must wait for it, and
  // says so at level 2.
  const int lock = ::open(out.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(lock, 0);
  ASSERT_EQ(::flock(lock, LOCK_EX), 0);
  const std::string first_out = logs / "first.stdout", second_out = logs / "second.stdout";
  const pid_t first = start_program(out.path, {"-p", logs / "first.log"}, first_out);
  const char waiting[] = "Waiting for another run in this output directory to finish...\n";
  ASSERT_TRUE(wait_for([&] { return read_file(first_out).find(waiting) != std::string::npos; }))
      << read_file(first_out);
  EXPECT_FALSE(exists(out / "tallyvane.hist")) << "the history was read before the lock";

  // Once the first run has the lock, the second starts and must wait for its end.
  ASSERT_EQ(::flock(lock, LOCK_UN), 0);
  ASSERT_TRUE(wait_for([&] {
    if (::flock(lock, LOCK_EX | LOCK_NB) == 0) {
      ::flock(lock, LOCK_UN);  // not taken yet
      return false;
    }
    return true;
  }));
  ::close(lock);
  const pid_t second = start_program(out.path, {"-p", logs / "second.log"}, second_out);
  EXPECT_EQ(wait_program(first), 0);
  EXPECT_EQ(wait_program(second), 0);

  const std::string history = read_file(out / "tallyvane.hist");
  EXPECT_EQ(history.rfind("3 1999 4000 ", 0), 0u) << history;
  char target[4096] = {};
  ASSERT_GT(::readlink(planted.c_str(), target, sizeof target - 1), 0) << "the link is gone";
  EXPECT_EQ(std::string(target), logs / "planted");
  EXPECT_FALSE(exists(logs / "planted"));
}

// A run that cannot lock its output directory (here one it may not read) ends with
// status 2, the directory and the reason named, before it reads or writes anything.
TEST(PersistIncremental, ARunThatCannotLockEndsWithStatus2) {
  temp_dir logs, out;
  write_file(logs / "access.log", join(generate_month({10, 1, 3, 3, 3, 2}), 0, 10));
  ASSERT_EQ(::mkdir((out / "site").c_str(), 0755), 0);
  test_support::give_to_unprivileged(logs.path);
  test_support::give_to_unprivileged(out.path);
  ASSERT_EQ(::chmod((out / "site").c_str(), 0311), 0);
  test_support::as_unprivileged([&] {
    for (const char* where : {".", "site"}) {
      SCOPED_TRACE(where);
      const std::string dir = where[0] == '.' ? out / "site" : out.path;
      std::vector<std::string> args{"-q", "-p", logs / "access.log"};
      if (where[0] != '.') args.insert(args.begin(), {"-o", where});
      run_result run = run_program(dir, args);
      EXPECT_EQ(run.status, 2);
      EXPECT_EQ(run.err, std::string("Error: Unable to lock the output directory ") + where +
                             ": Permission denied\n");
    }
  });
  ASSERT_EQ(::chmod((out / "site").c_str(), 0755), 0);
  EXPECT_TRUE(std::filesystem::is_empty(out / "site"));
}

// A read-only output directory is locked like any other: the run goes to its end and
// reports the files it cannot write.
TEST(PersistIncremental, AReadOnlyOutputDirectoryIsLocked) {
  temp_dir logs, out;
  write_file(logs / "access.log", join(generate_month({10, 1, 3, 3, 3, 2}), 0, 10));
  test_support::give_to_unprivileged(logs.path);
  test_support::give_to_unprivileged(out.path);
  ASSERT_EQ(::chmod(out.path.c_str(), 0555), 0);
  test_support::as_unprivileged([&] {
    run_result run = run_program(out.path, {"-q", "-p", logs / "access.log"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err.find("lock"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("Error: Unable to save current run data tallyvane.current: Permission denied\n"),
              std::string::npos)
        << run.err;
  });
  ASSERT_EQ(::chmod(out.path.c_str(), 0755), 0);
}

// A time the state file could not hold is a bad date, so the state a run saves is
// always one the next run takes back.
TEST(PersistIncremental, ANegativeMinuteIsABadDateAndTheStateReadsBack) {
  auto line = [](const char* time) {
    return std::string("192.0.2.7 - - [08/May/2025:") + time +
           " +0000] \"GET /a HTTP/1.1\" 200 10 \"-\" \"Agent/1.0\"\n";
  };
  temp_dir logs, out;
  write_file(logs / "first.log", line("07:00:16") + line("07:-1:16") + line("07:05:-3"));
  write_file(logs / "second.log", line("08:00:00"));
  run_result first = run_program(out.path, {"-q", "-p", logs / "first.log"});
  EXPECT_EQ(first.status, 0);
  const std::string place = " (" + (logs / "first.log") + ", line ";
  EXPECT_EQ(first.err, "Error: Skipping record (bad date)" + place + "2)\n" +
                           "Error: Skipping record (bad date)" + place + "3)\n");
  run_result second = run_program(out.path, {"-q", "-p", logs / "second.log"});
  EXPECT_EQ(second.status, 0);
  EXPECT_EQ(second.err, "");  // the state of the first run restored
  const std::string history = read_file(out / "tallyvane.hist");
  EXPECT_EQ(history.rfind("5 2025 2 ", 0), 0u) << history;
}

// Counts carried in the state pass 2^32 without wrapping: the totals, the day's and
// the hour's series, a site's entry, the history line and the page all go on counting.
TEST(PersistIncremental, CountsGoOnPastTwoToThe32) {
  auto line = [](const char* time) {
    return std::string("192.0.2.7 - - [08/May/2025:") + time +
           " +0000] \"GET /a HTTP/1.1\" 200 10 \"-\" \"Agent/1.0\"\n";
  };
  temp_dir logs, out;
  write_file(logs / "first.log", line("07:00:16"));
  write_file(logs / "second.log", line("07:30:00"));
  ASSERT_EQ(run_program(out.path, {"-q", "-p", logs / "first.log"}).status, 0);

  // The first run's state with 2^32 - 1 hits in every count of its one record.
  std::vector<std::string> state;
  {
    const std::string text = read_file(out / "tallyvane.current");
    for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
      state.push_back(text.substr(at, end - at + 1));
  }
  ASSERT_GT(state.size(), 100u);
  const int day8 = 4 + 7, hour7 = 4 + 31 + 7, site = 99 + 1;
  ASSERT_EQ(state[2], "1 1 1 1 1 1 10\n");
  ASSERT_EQ(state[day8], "1 1 10 1\n");
  ASSERT_EQ(state[hour7], "1 1 10\n");
  ASSERT_EQ(state[site], "192.0.2.7 0 1 1 10\n");
  state[2] = "4294967295 1 1 1 1 1 10\n";
  state[3] = "1 4294967295 4294967295 8 8\n";
  state[day8] = "4294967295 1 10 1\n";
  state[hour7] = "4294967295 1 10\n";
  state[site] = "192.0.2.7 0 4294967295 1 10\n";
  write_file(out / "tallyvane.current", join(state, 0, state.size()));

  run_result second = run_program(out.path, {"-q", "-p", logs / "second.log"});
  ASSERT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(second.err, "");
  EXPECT_EQ(read_file(out / "tallyvane.hist"), "5 2025 4294967296 2 1 0 8 8\n");
  const std::string saved = read_file(out / "tallyvane.current");
  for (const char* counted : {"\n4294967296 2 1 1 1 1 20\n", "\n1 4294967296 4294967296 8 8\n",
                              "\n4294967296 2 20 1\n", "\n4294967296 2 20\n",
                              "\n192.0.2.7 0 4294967296 2 20\n"})
    EXPECT_NE(saved.find(counted), std::string::npos) << counted;
  const std::string page = read_file(out / "usage_0525.html");
  EXPECT_NE(page.find("Total Hits</FONT></TD>\n"
                      "<TD ALIGN=right><FONT SIZE=\"-1\"><B>4294967296</B>"),
            std::string::npos);
}

}  // namespace
}  // namespace persist_e2e
