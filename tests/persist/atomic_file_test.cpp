// Replacing a file through a temporary beside it: the target changes only when every
// step succeeded, and no temporary file outlives a commit.
#include "persist/atomic_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include "persist/persist_fixture.h"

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
  if (geteuid() == 0) GTEST_SKIP() << "root may write any file";
  ASSERT_EQ(chmod("shared", 0444), 0);
  atomic_file refused;
  EXPECT_FALSE(atomic_open(refused, "shared"));
  EXPECT_EQ(read_file("shared"), "new\n");
  EXPECT_EQ(dir_entries(), std::vector<std::string>{"shared"});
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

}  // namespace
}  // namespace persist_test
