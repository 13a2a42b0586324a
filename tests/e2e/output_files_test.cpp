// Whole runs in hostile surroundings: links planted at the names of the output files,
// a file-size limit and a name taken by a directory. Every output file is replaced,
// never written through a link; a file that cannot be written is named with its
// reason, the previous one stays, the rest of the run is done and the status is 2.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/driver_run.h"

namespace {

using driver_e2e::data_file;
using driver_e2e::read_file;
using driver_e2e::run_dir;
using driver_e2e::run_result;
using driver_e2e::write_file;

mode_t mode_of(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return 0;
  return info.st_mode;
}

// Runs the English program in dir's work directory with RLIMIT_FSIZE at limit bytes
// (SIGXFSZ ignored, as a shell with "ulimit -f" would leave it).
run_result run_with_file_limit(const run_dir& dir, const std::vector<std::string>& args,
                               rlim_t limit) {
  const std::string out_path = dir.root + "/stdout";
  const std::string err_path = dir.root + "/stderr";
  std::vector<std::string> words{"tallyvane"};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(&w[0]);
  argv.push_back(nullptr);

  run_result result;
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int in = ::open("/dev/null", O_RDONLY);
    const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0 || ::chdir(dir.work.c_str()) != 0) ::_exit(126);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit size{};
    ::getrlimit(RLIMIT_FSIZE, &size);
    size.rlim_cur = limit;
    if (::setrlimit(RLIMIT_FSIZE, &size) != 0) ::_exit(125);
    ::execv(TALLYVANE_EN, argv.data());
    ::_exit(127);
  }
  int status = 0;
  if (pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status))
    result.status = WEXITSTATUS(status);
  result.out = read_file(out_path);
  result.err = read_file(err_path);
  return result;
}

bool no_temporary_files(const run_dir& dir) {
  for (const std::string& name : dir.files())
    if (name.find(".tmp") != std::string::npos) return false;
  return true;
}

TEST(OutputFiles, LinksAtTheOutputNamesAreReplacedNeverFollowed) {
  run_dir dir;
  dir.put("access.log", data_file("driver_access.log"));
  // The victims lie outside the output directory: a private file, a set-id file
  // writable by anyone, and a directory the run must not create anything in.
  const std::string victim = dir.root + "/victim";
  const std::string setid = dir.root + "/setid";
  const std::string elsewhere = dir.root + "/elsewhere";
  write_file(victim, "secret\n");
  ASSERT_EQ(::chmod(victim.c_str(), 0600), 0);
  write_file(setid, "");
  ASSERT_EQ(::chmod(setid.c_str(), 04777), 0);
  std::filesystem::create_directories(elsewhere);
  const std::vector<std::pair<std::string, std::string>> links = {
      {"usage_0324.html", victim},           {"index.html", victim},
      {"usage.gif", victim},                 {"daily_usage_0324.gif", elsewhere + "/made.gif"},
      {"tallyvane.hist", setid},             {"tallyvane.current", elsewhere + "/state"}};
  for (const auto& link : links)
    ASSERT_EQ(::symlink(link.second.c_str(), dir.path(link.first).c_str()), 0) << link.first;

  const mode_t mask = ::umask(022);
  const run_result result = dir.run(TALLYVANE_EN, {"-q", "-p", "access.log"});
  ::umask(mask);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");

  EXPECT_EQ(read_file(victim), "secret\n");
  EXPECT_EQ(mode_of(victim) & 07777, 0600u);
  EXPECT_EQ(read_file(setid), "");
  EXPECT_EQ(mode_of(setid) & 07777, 04777u);
  EXPECT_TRUE(std::filesystem::is_empty(elsewhere));
  for (const auto& link : links) {
    const mode_t mode = mode_of(dir.path(link.first));
    EXPECT_TRUE(S_ISREG(mode)) << link.first;
    EXPECT_EQ(mode & 07777, 0644u) << link.first;  // the default mode, nothing from the link
  }
  EXPECT_NE(dir.get("usage_0324.html").find("<HTML>"), std::string::npos);
  EXPECT_TRUE(no_temporary_files(dir));
}

TEST(OutputFiles, AnExistingPagesModeCarriesOverWithoutSetIdBits) {
  run_dir dir;
  dir.put("access.log", data_file("driver_access.log"));
  dir.put("usage_0324.html", "old\n");
  ASSERT_EQ(::chmod(dir.path("usage_0324.html").c_str(), 02640), 0);
  const run_result result = dir.run(TALLYVANE_EN, {"-q", "access.log"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(mode_of(dir.path("usage_0324.html")) & 07777, 0640u);
}

TEST(OutputFiles, APageBeyondTheFileSizeLimitKeepsThePreviousOneAndTheRunEndsWith2) {
  run_dir dir;
  dir.put("access.log", data_file("driver_access.log"));
  dir.put("usage_0324.html", "previous page\n");
  // The month page (some 28 KB) does not fit; charts, index and history do.
  const run_result result = run_with_file_limit(dir, {"-q", "access.log"}, 12000);
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.err, "Error: Unable to write file usage_0324.html: File too large\n");
  EXPECT_EQ(dir.get("usage_0324.html"), "previous page\n");
  // The rest of the run was done.
  EXPECT_NE(dir.get("index.html").find("</HTML>"), std::string::npos);
  EXPECT_EQ(dir.get("tallyvane.hist"), "3 2024 5 3 4 6 1 2\n");
  EXPECT_TRUE(dir.has("daily_usage_0324.gif"));
  EXPECT_TRUE(no_temporary_files(dir));
}

TEST(OutputFiles, AChartThatCannotReplaceItsNameIsReportedAtEveryLevelButZero) {
  struct level_case {
    const char* option;
    const char* err;
  };
  const level_case cases[] = {
      {"-q", "Error: Unable to write file usage.gif: Is a directory\n"},
      {"(none)", "Error: Unable to write file usage.gif: Is a directory\n"},
      {"-Q", ""},
  };
  for (const level_case& c : cases) {
    run_dir dir;
    dir.put("access.log", data_file("driver_access.log"));
    std::filesystem::create_directories(dir.path("usage.gif"));  // the name is taken
    std::vector<std::string> args{c.option, "access.log"};
    if (std::string(c.option) == "(none)") args.erase(args.begin());  // level 2
    const run_result result = dir.run(TALLYVANE_EN, args);
    EXPECT_EQ(result.status, 2) << c.option;
    EXPECT_EQ(result.err, c.err) << c.option;
    EXPECT_TRUE(std::filesystem::is_directory(dir.path("usage.gif")));
    EXPECT_TRUE(dir.has("index.html"));
    EXPECT_TRUE(dir.has("tallyvane.hist"));
    EXPECT_TRUE(no_temporary_files(dir));
  }
}

}  // namespace
