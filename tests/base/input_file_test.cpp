// Opening the run's own input files: a regular file (also through a link) opens for
// ordinary blocking reads; a missing name, a FIFO, a device and a directory are told
// apart at once, without waiting.
#include "base/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "base/temp_dir.h"
#include "base/test_files.h"
#include "lang/catalogue.h"

namespace {

// Each name goes through both open_input_file and check_input_file, which must agree on the
// status.
TEST(InputFile, OnlyARegularFileOpensAndNothingElseWaits) {
  const std::string dir = test_support::make_temp_dir("input_file_");
  const std::string file = dir + "/file", fifo = dir + "/fifo", sub = dir + "/dir";
  test_support::write_file(file, "text\n");
  ASSERT_EQ(::symlink(file.c_str(), (dir + "/link").c_str()), 0);
  // Nobody writes to this FIFO, so an ordinary blocking open for reading would wait forever and
  // hang the test.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  // A link reaches a device without the root rights that creating a device node would need.
  ASSERT_EQ(::symlink("/dev/zero", (dir + "/zero").c_str()), 0);
  ASSERT_EQ(::mkdir(sub.c_str(), 0755), 0);
  // The link itself exists but its target does not, so it must count as missing, with ENOENT.
  ASSERT_EQ(::symlink((dir + "/nothing").c_str(), (dir + "/dangling").c_str()), 0);
  struct Case {
    const char* name;
    input_status status;
  } cases[] = {
      {"file", input_status::opened},         {"link", input_status::opened},
      {"fifo", input_status::not_regular},    {"zero", input_status::not_regular},
      {"dir", input_status::not_regular},     {"missing", input_status::missing},
      {"dangling", input_status::missing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir + "/" + c.name;
    input_check check;
    input_stream stream = open_input_file(path.c_str(), check);
    EXPECT_EQ(check.status, c.status);
    EXPECT_EQ(check_input_file(path.c_str()).status, c.status);
    EXPECT_EQ(stream != nullptr, c.status == input_status::opened);
    if (stream) {
      // The descriptor handed out must not have O_NONBLOCK set, so that later reads block as
      // usual.
      EXPECT_EQ(::fcntl(::fileno(stream.get()), F_GETFL) & O_NONBLOCK, 0);
      char line[16] = {};
      ASSERT_NE(std::fgets(line, sizeof line, stream.get()), nullptr);
      EXPECT_STREQ(line, "text\n");
    } else if (c.status == input_status::not_regular) {
      // No system error describes a wrong file type, so the reason is a message of the program's
      // own; a missing file gets the system's text.
      EXPECT_STREQ(input_reason(check), msg_not_regular_file);
    } else {
      EXPECT_EQ(check.error, ENOENT);
      EXPECT_STREQ(input_reason(check), std::strerror(ENOENT));
    }
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
