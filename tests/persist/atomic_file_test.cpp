// Replacing a file through a temporary beside it: the target changes only when every
// step succeeded, and no temporary file outlives a commit.
#include "base/atomic_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <vector>

#include "base/unprivileged.h"
#include "persist/history.h"
#include "persist/persist_fixture.h"
#include "persist/state.h"

namespace persist_test {
namespace {

// The core's fsync and rename calls in the order they were made, with the file each
// concerned (for a rename: the file at the new name, once renamed).
struct file_call {
  enum kind_t { sync_file, sync_directory, renamed } kind;
  dev_t device;
  ino_t inode;
};
std::vector<file_call> file_calls;
int fchmod_error = 0;  // when not 0, the core's fchmod fails with this error

}  // namespace
}  // namespace persist_test

#ifdef PERSIST_TEST_WRAPS_FILE_CALLS
// The linker sends the core's calls here (-Wl,--wrap=fsync,--wrap=rename, set in
// CMakeLists.txt); the names are the linker's.
extern "C" int __real_fsync(int fd);
extern "C" int __real_fchmod(int fd, mode_t mode);

extern "C" int __wrap_fchmod(int fd, mode_t mode) {
  if (persist_test::fchmod_error != 0) {
    errno = persist_test::fchmod_error;
    return -1;
  }
  return __real_fchmod(fd, mode);
}
extern "C" int __real_rename(const char* from, const char* to);

extern "C" int __wrap_fsync(int fd) {
  using persist_test::file_call;
  struct stat info {};
  if (::fstat(fd, &info) == 0) {
    persist_test::file_calls.push_back(
        {S_ISDIR(info.st_mode) ? file_call::sync_directory : file_call::sync_file, info.st_dev,
         info.st_ino});
  }
  return __real_fsync(fd);
}

extern "C" int __wrap_rename(const char* from, const char* to) {
  const int result = __real_rename(from, to);
  struct stat info {};
  if (result == 0 && ::stat(to, &info) == 0) {
    persist_test::file_calls.push_back({persist_test::file_call::renamed, info.st_dev, info.st_ino});
  }
  return result;
}
#endif

namespace persist_test {
namespace {

using AtomicFileTest = PersistTest;

TEST_F(AtomicFileTest, CommitCreatesTargetWithNormalPermissions) {
  mode_t old_mask = umask(027);
  atomic_file file;
  ASSERT_TRUE(atomic_open(file, "target"));
  umask(old_mask);
  std::fputs("contents\n", file.stream);
  ASSERT_TRUE(atomic_commit(file, true));
  struct stat info {};
  ASSERT_EQ(stat("target", &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);  // 0666 less the umask of the open
}

TEST_F(AtomicFileTest, ExistingTargetKeepsItsPermissions) {
  write_file("shared", "old\n");
  ASSERT_EQ(chmod("shared", 0664), 0);
  atomic_file file;
  ASSERT_TRUE(atomic_open(file, "shared"));
  std::fputs("new\n", file.stream);
  ASSERT_TRUE(atomic_commit(file, true));
  struct stat info {};
  ASSERT_EQ(stat("shared", &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0664u);

  // A read-only target is refused, as rewriting it in place would be.
  ASSERT_EQ(chmod("shared", 0444), 0);
  test_support::give_to_unprivileged(work_dir_);
  test_support::as_unprivileged([] {
    atomic_file refused;
    EXPECT_FALSE(atomic_open(refused, "shared"));
    EXPECT_EQ(read_file("shared"), "new\n");
    EXPECT_EQ(dir_entries(), std::vector<std::string>{"shared"});
  });
}

TEST_F(AtomicFileTest, CommitReplacesTarget) {
  write_file("target", "old contents\n");
  atomic_file file;
  ASSERT_TRUE(atomic_open(file, "target"));
  EXPECT_EQ(std::string(file.temp).rfind("target.tmp", 0), 0u) << file.temp;
  EXPECT_EQ(read_file("target"), "old contents\n") << "target touched before the commit";
  std::fputs("new contents\n", file.stream);

  ASSERT_TRUE(atomic_commit(file, true));
  EXPECT_EQ(read_file("target"), "new contents\n");
  EXPECT_EQ(dir_entries(), std::vector<std::string>{"target"});
}

TEST_F(AtomicFileTest, FailedCommitKeepsPreviousFileAndRemovesTemporary) {
  write_file("target", "old contents\n");

  // The caller saw a failure of its own.
  {
    atomic_file file;
    ASSERT_TRUE(atomic_open(file, "target"));
    std::fputs("half", file.stream);
    EXPECT_FALSE(atomic_commit(file, false));
  }
  // A write fails while flushing.
  {
    atomic_file file;
    ASSERT_TRUE(atomic_open(file, "target"));
    for (int i = 0; i < 1000; ++i) std::fputs("0123456789", file.stream);
    file_size_limit limit(100);
    EXPECT_FALSE(atomic_commit(file, true));
  }
  // The rename fails: the target is a directory now.
  {
    ASSERT_EQ(mkdir("dir_target", 0755), 0);
    atomic_file file;
    ASSERT_TRUE(atomic_open(file, "dir_target"));
    std::fputs("text", file.stream);
    EXPECT_FALSE(atomic_commit(file, true));
    EXPECT_TRUE(std::filesystem::is_directory("dir_target"));
    ASSERT_EQ(rmdir("dir_target"), 0);
  }
  EXPECT_EQ(read_file("target"), "old contents\n");
  EXPECT_EQ(dir_entries(), std::vector<std::string>{"target"});
}

TEST_F(AtomicFileTest, OpenFailsWhenTheDirectoryIsMissing) {
  atomic_file file;
  EXPECT_FALSE(atomic_open(file, "no_such_dir/target"));
  EXPECT_EQ(file.stream, nullptr);
  EXPECT_FALSE(atomic_commit(file, true));
  EXPECT_TRUE(dir_entries().empty());
}

TEST_F(AtomicFileTest, CommitWorksInAnotherDirectory) {
  ASSERT_EQ(mkdir("sub", 0755), 0);
  atomic_file file;
  ASSERT_TRUE(atomic_open(file, "sub/target"));
  std::fputs("x\n", file.stream);
  ASSERT_TRUE(atomic_commit(file, true));
  EXPECT_EQ(read_file("sub/target"), "x\n");
  EXPECT_EQ(dir_entries("sub"), std::vector<std::string>{"target"});
}


// A temporary file whose mode cannot be set is removed at once: the open fails with
// the reason and the target stays as it was.
TEST_F(AtomicFileTest, AModeThatCannotBeSetLeavesNothingBehind) {
#ifndef PERSIST_TEST_WRAPS_FILE_CALLS
  GTEST_SKIP() << "the linker cannot route fchmod through the test";
#endif
  write_file("target", "old\n");
  fchmod_error = EPERM;
  atomic_file file;
  const bool opened = atomic_open(file, "target");
  fchmod_error = 0;
  EXPECT_FALSE(opened);
  EXPECT_EQ(file.error, EPERM);
  EXPECT_EQ(file.stream, nullptr);
  EXPECT_EQ(read_file("target"), "old\n");
  EXPECT_EQ(dir_entries(), std::vector<std::string>{"target"});
}

// Every replacement syncs the new file before renaming it over the target and syncs
// the directory after, so that even a crash of the system leaves the previous file or
// the new one, complete.
TEST_F(AtomicFileTest, EachRenameComesAfterTheSyncOfItsFile) {
#ifndef PERSIST_TEST_WRAPS_FILE_CALLS
  GTEST_SKIP() << "the linker cannot route fsync and rename through the test";
#endif
  const struct {
    const char* what;
    const char* target;
    std::function<void()> save;
  } writers[] = {
      {"atomic_commit", "target",
       [] {
         atomic_file file;
         ASSERT_TRUE(atomic_open(file, "target"));
         std::fputs("x\n", file.stream);
         ASSERT_TRUE(atomic_commit(file, true));
       }},
      {"history_write", "tallyvane.hist", [] { history_write(); }},
      {"state_save", "tallyvane.current", [] { ASSERT_EQ(state_save(), 0); }},
  };
  for (const auto& w : writers) {
    SCOPED_TRACE(w.what);
    file_calls.clear();
    testing::internal::CaptureStdout();
    w.save();
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(exists(w.target));
    int renames = 0;
    for (size_t i = 0; i < file_calls.size(); ++i) {
      const file_call& r = file_calls[i];
      if (r.kind != file_call::renamed) continue;
      ++renames;
      bool synced_before = false;
      for (size_t j = 0; j < i; ++j) {
        synced_before |= file_calls[j].kind == file_call::sync_file &&
                         file_calls[j].device == r.device && file_calls[j].inode == r.inode;
      }
      bool directory_after = false;
      for (size_t j = i + 1; j < file_calls.size(); ++j)
        directory_after |= file_calls[j].kind == file_call::sync_directory;
      EXPECT_TRUE(synced_before) << "renamed before its data was synced";
      EXPECT_TRUE(directory_after) << "the directory was not synced after the rename";
    }
    EXPECT_EQ(renames, 1);
  }
}

}  // namespace
}  // namespace persist_test
