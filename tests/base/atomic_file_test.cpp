// The output-file writer in hostile surroundings: nothing is written through a link at
// the target's name, no set-id bit is carried over, and failures carry their reason and
// are counted. (Replacement, permissions and sync order: tests/persist/atomic_file_test.)
#include "base/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/settings.h"
#include "base/test_files.h"

namespace base_test {
namespace {

using test_support::file_size_limit;
using test_support::read_file;
using test_support::write_file;

std::vector<std::string> dir_entries(const std::string& dir = ".") {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

mode_t mode_of(const char* path) {
  struct stat info {};
  if (lstat(path, &info) != 0) return 0;
  return info.st_mode;
}

// Every test runs in a fresh directory below the system's temporary directory.
class OutputFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    start_ = std::filesystem::current_path();
    std::string pattern = (std::filesystem::temp_directory_path() / "atomic_test_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    std::filesystem::current_path(dir_);
    verbosity = 1;
    output_failures = 0;
  }
  void TearDown() override {
    std::filesystem::current_path(start_);
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
    verbosity = 2;
    output_failures = 0;
  }
  std::filesystem::path start_;
  std::string dir_;
};

TEST_F(OutputFileTest, LinkAtTheNameIsReplacedNeverFollowed) {
  // A link to a file elsewhere: the victim keeps its bytes and mode, the name becomes
  // a regular file with the default mode (the link's target lends no bits, set-id
  // bits least of all).
  ASSERT_EQ(mkdir("elsewhere", 0755), 0);
  write_file("elsewhere/victim", "secret\n");
  ASSERT_EQ(chmod("elsewhere/victim", 04777), 0);
  ASSERT_EQ(symlink("elsewhere/victim", "page.html"), 0);
  // A dangling link into a directory the planter may not write.
  ASSERT_EQ(symlink("elsewhere/made_by_link.gif", "chart.gif"), 0);

  const mode_t old_mask = umask(022);
  for (const char* name : {"page.html", "chart.gif"}) {
    atomic_file file;
    ASSERT_TRUE(atomic_open(file, name)) << name;
    std::fputs("new\n", file.stream);
    ASSERT_TRUE(atomic_commit(file, true)) << name;
    EXPECT_TRUE(S_ISREG(mode_of(name))) << name;
    EXPECT_EQ(mode_of(name) & 07777, 0644u) << name;
    EXPECT_EQ(read_file(name), "new\n");
  }
  umask(old_mask);
  EXPECT_EQ(read_file("elsewhere/victim"), "secret\n");
  EXPECT_EQ(mode_of("elsewhere/victim") & 07777, 04777u);
  EXPECT_EQ(dir_entries("elsewhere"), std::vector<std::string>{"victim"});
}

TEST_F(OutputFileTest, SetIdBitsOfTheTargetAreNotCarriedOver) {
  write_file("tallyvane.hist", "old\n");
  ASSERT_EQ(chmod("tallyvane.hist", 06775), 0);
  atomic_file file;
  ASSERT_TRUE(atomic_open(file, "tallyvane.hist"));
  ASSERT_TRUE(atomic_commit(file, true));
  EXPECT_EQ(mode_of("tallyvane.hist") & 07777, 0775u);
}

TEST_F(OutputFileTest, FailuresCarryTheirReasonAndAreCounted) {
  atomic_file missing;
  EXPECT_FALSE(atomic_open(missing, "no_such_dir/page.html"));
  EXPECT_EQ(missing.error, ENOENT);

  write_file("page.html", "old\n");
  {
    atomic_file file;
    ASSERT_TRUE(atomic_open(file, "page.html"));
    for (int i = 0; i < 1000; ++i) std::fputs("0123456789", file.stream);
    file_size_limit limit(100);
    EXPECT_FALSE(atomic_commit(file, true));
    EXPECT_EQ(file.error, EFBIG);
  }
  EXPECT_EQ(read_file("page.html"), "old\n");

  // A write larger than the stream's buffer fails part way and leaves nothing
  // buffered: only the stream's error flag tells (a chart writer does not look at the
  // result of its writes).
  {
    atomic_file file;
    ASSERT_TRUE(atomic_open(file, "page.html"));
    const std::string big(600 * 1024, 'x');
    file_size_limit limit(100 * 1024);
    EXPECT_LT(std::fwrite(big.data(), 1, big.size(), file.stream), big.size());
    EXPECT_FALSE(atomic_commit(file, true));
    EXPECT_NE(file.error, 0);
  }
  EXPECT_EQ(read_file("page.html"), "old\n");
  EXPECT_EQ(dir_entries(), std::vector<std::string>{"page.html"});

  testing::internal::CaptureStderr();
  output_failed("Error: Unable to write file", "page.html", EFBIG);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Error: Unable to write file page.html: File too large\n");
  verbosity = 0;
  testing::internal::CaptureStderr();
  output_failed("Error: Unable to write file", "page.html", EFBIG);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(output_failures, 2);
}

// The directory synced after a rename: the current one for a bare name, the root for
// a name right under it.
TEST(ParentDirectory, NamesTheDirectoryThatHoldsTheFile) {
  const struct {
    const char* path;
    const char* dir;
  } cases[] = {
      {"page.html", "."}, {"/page.html", "/"}, {"out/page.html", "out"},
      {"/var/www/page.html", "/var/www"}, {"./page.html", "."},
  };
  for (const auto& c : cases) {
    char dir[64];
    ASSERT_TRUE(parent_directory(c.path, dir, sizeof dir)) << c.path;
    EXPECT_STREQ(dir, c.dir) << c.path;
  }
  char small[4];
  EXPECT_FALSE(parent_directory("abcd/x", small, sizeof small));
}

}  // namespace
}  // namespace base_test
