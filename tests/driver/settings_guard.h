// Test helpers of the driver tests: a guard that puts every scalar run setting and the
// report title back when a test ends, a temporary file, and a look at the names of a list.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/settings.h"
#include "base/temp_dir.h"
#include "lang/catalogue.h"
#include "base/nlist.h"

struct settings_guard {
  settings_values saved = settings_save();
  settings_guard() = default;
  settings_guard(const settings_guard&) = delete;
  settings_guard& operator=(const settings_guard&) = delete;
  ~settings_guard() { settings_restore(saved); }
};

// The names of a list from element skip on (tests append to process-wide lists and
// look only at what they added).
inline std::vector<std::string> list_names(const nlist* list, size_t skip = 0) {
  std::vector<std::string> names;
  for (; list != nullptr; list = list->next) {
    if (skip > 0) {
      --skip;
      continue;
    }
    names.emplace_back(list->name);
  }
  return names;
}

inline size_t list_length(const nlist* list) { return list_names(list).size(); }

// A file in a private temporary directory, removed with the object.
struct temp_file {
  std::string dir;
  std::string path;

  explicit temp_file(const std::string& content, const char* name = "file") {
    dir = test_support::make_temp_dir("tv_driver_");
    path = dir + "/" + name;
    write(content);
  }
  ~temp_file() {
    ::unlink(path.c_str());
    ::rmdir(dir.c_str());
  }
  void write(const std::string& content) const {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return;
    std::fwrite(content.data(), 1, content.size(), f);
    std::fclose(f);
  }
};
