// The run lock: a directory's own lock excludes a second holder, nothing planted in
// the directory takes its place, and each failure carries the errno of its call.
#include "persist/run_lock.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/unprivileged.h"
#include "persist/persist_fixture.h"

namespace persist_test {
namespace {

class RunLockTest : public PersistTest {};

TEST_F(RunLockTest, ASecondHolderIsRefusedUntilTheFirstLetsGo) {
  // A link at the old lock file's name is neither followed nor replaced.
  ASSERT_EQ(::symlink("planted", ".tallyvane.lock"), 0);
  const directory_lock first = lock_directory(".", false);
  ASSERT_GE(first.fd, 0) << std::strerror(first.error);
  const directory_lock second = lock_directory(".", false);
  EXPECT_EQ(second.fd, -1);
  EXPECT_EQ(second.error, EWOULDBLOCK);
  // The same directory under another name is the same lock.
  const directory_lock by_path = lock_directory(work_dir_.c_str(), false);
  EXPECT_EQ(by_path.fd, -1);
  EXPECT_EQ(by_path.error, EWOULDBLOCK);
  ::close(first.fd);
  const directory_lock again = lock_directory(".", false);
  EXPECT_GE(again.fd, 0);
  ::close(again.fd);
  EXPECT_EQ(dir_entries(), std::vector<std::string>{".tallyvane.lock"});
  EXPECT_FALSE(exists("planted"));
}

TEST_F(RunLockTest, FailuresCarryTheirReason) {
  write_file("plain", "");
  EXPECT_EQ(lock_directory("missing", true).error, ENOENT);
  EXPECT_EQ(lock_directory("plain", true).error, ENOTDIR);

  // No descriptor left: the lowest free one is at the limit.
  const int spare = ::dup(0);
  ASSERT_GE(spare, 0);
  ::close(spare);
  rlimit old{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &old), 0);
  rlimit tight = old;
  tight.rlim_cur = static_cast<rlim_t>(spare);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
  const directory_lock starved = lock_directory(".", true);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &old), 0);
  EXPECT_EQ(starved.fd, -1);
  EXPECT_EQ(starved.error, EMFILE);
}

TEST_F(RunLockTest, PermissionsAsAnOrdinaryUser) {
  ASSERT_EQ(::mkdir("unreadable", 0755), 0);
  ASSERT_EQ(::mkdir("read_only", 0755), 0);
  test_support::give_to_unprivileged(work_dir_);
  ASSERT_EQ(::chmod("unreadable", 0311), 0);
  ASSERT_EQ(::chmod("read_only", 0555), 0);
  test_support::as_unprivileged([] {
    const directory_lock refused = lock_directory("unreadable", true);
    EXPECT_EQ(refused.fd, -1);
    EXPECT_EQ(refused.error, EACCES);
    const directory_lock taken = lock_directory("read_only", true);  // a lock writes nothing
    EXPECT_GE(taken.fd, 0) << std::strerror(taken.error);
    if (taken.fd >= 0) ::close(taken.fd);
  });
  ::chmod("unreadable", 0755);
  ::chmod("read_only", 0755);
}

}  // namespace
}  // namespace persist_test
