// A fresh private directory under the system's temporary directory ($TMPDIR, else the
// system default, as std::filesystem::temp_directory_path finds it), for the tests of
// every folder.
#pragma once

#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>

namespace test_support {

// Creates <temporary directory>/<prefix>XXXXXX and returns its path. Throws when it
// cannot be made, which fails the test that asked for it.
inline std::string make_temp_dir(const char* prefix) {
  std::string pattern = (std::filesystem::temp_directory_path() / prefix).string() + "XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
  }
  return pattern;
}

}  // namespace test_support
