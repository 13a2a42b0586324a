// Checks that need an ordinary user, for the tests of every folder: permission bits
// do not hold for root, so under root the checks run in a child process that has
// given up root for the unprivileged user below; under any other user they run in
// place. They run either way: a child that cannot give up root skips its test, and
// fails it when TALLYVANE_REQUIRE_UNPRIVILEGED is set (as .ci/run sets it).
#pragma once

#include <gtest/gtest.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace test_support {

constexpr uid_t unprivileged_uid = 65534;  // "nobody" on most systems
constexpr gid_t unprivileged_gid = 65534;
constexpr int could_not_give_up_root = 77;

// Makes path and everything below it the unprivileged user's when running as root
// (the checks' own temporary directories, made by root with mode 0700).
inline void give_to_unprivileged(const std::string& path) {
  if (::geteuid() != 0) return;
  ASSERT_EQ(::chown(path.c_str(), unprivileged_uid, unprivileged_gid), 0) << path;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(path, ignored))
    ASSERT_EQ(::lchown(entry.path().c_str(), unprivileged_uid, unprivileged_gid), 0) << entry.path();
}

// Runs checks (gtest assertions) as an unprivileged user; see above. The child's
// failures are printed by it and fail the test here.
template <typename Checks>
void as_unprivileged(Checks checks) {
  if (::geteuid() != 0) {
    checks();
    return;
  }
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(unprivileged_gid) != 0 ||
        ::setuid(unprivileged_uid) != 0 || ::geteuid() == 0)
      ::_exit(could_not_give_up_root);
    checks();
    std::fflush(stdout);
    std::fflush(stderr);
    ::_exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the unprivileged checks ended by a signal";
  if (WEXITSTATUS(status) == could_not_give_up_root) {
    if (std::getenv("TALLYVANE_REQUIRE_UNPRIVILEGED") != nullptr)
      FAIL() << "cannot run as uid " << unprivileged_uid;
    GTEST_SKIP() << "cannot run as uid " << unprivileged_uid;
  }
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the unprivileged checks failed (above)";
}

}  // namespace test_support
