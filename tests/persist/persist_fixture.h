// Shared fixture of the persistence tests: every test runs in a fresh temporary
// directory with the store at its start-up values and the default file names.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/settings.h"
#include "base/temp_dir.h"
#include "base/test_files.h"
#include "lang/codes.h"
#include "stats/tallies.h"
#include "stats/model.h"
#include "stats/positions.h"
#include "stats/tables.h"

namespace persist_test {

inline void reset_store() {
  reset_month_model();
  clear_history();
  positions_clear();
}

using test_support::read_file;
using test_support::write_file;

inline bool exists(const std::string& path) { return std::filesystem::exists(path); }

// Names in a directory, "." by default.
inline std::vector<std::string> dir_entries(const std::string& dir = ".") {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    names.push_back(entry.path().filename().string());
  return names;
}

using test_support::file_size_limit;

class PersistTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    start_dir_ = here;
    work_dir_ = test_support::make_temp_dir("persist_test_");
    ASSERT_EQ(chdir(work_dir_.c_str()), 0);
    verbosity = 1;  // tests of the informational messages raise it to 2
    HistoryName = "tallyvane.hist";
    IncrementalName = "tallyvane.current";
    reset_store();
  }

  void TearDown() override {
    reset_store();
    verbosity = 2;
    HistoryName = "tallyvane.hist";
    IncrementalName = "tallyvane.current";
    EXPECT_EQ(chdir(start_dir_.c_str()), 0);
    std::error_code ignored;
    std::filesystem::remove_all(work_dir_, ignored);
  }

  std::string start_dir_;
  std::string work_dir_;
};

}  // namespace persist_test
