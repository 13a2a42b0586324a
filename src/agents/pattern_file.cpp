// A pattern list's file read whole through open_input_file, then parsed by yaml-cpp.
#include "agents/pattern_file.h"

#include <cerrno>
#include <cstdio>
#include <string>

#include "base/input_file.h"

// Reads a list in 64 KiB blocks into one string and, for a YAML list, parses that string into a
// tree. A failure leaves its text in reason and its kind in the returned list_load, so
// load_pattern_file hands a failed read on unchanged and parses only a whole text.
list_load read_pattern_file(const char* path, std::string& text, char* reason, size_t reason_size) {
  input_check check;
  input_stream in = open_input_file(path, check);
  if (!in) {
    std::snprintf(reason, reason_size, "%s", input_reason(check));
    return check.status == input_status::missing ? list_load::missing : list_load::unreadable;
  }
  text.clear();
  char block[65536];
  size_t n;
  while ((n = std::fread(block, 1, sizeof block, in.get())) > 0) {
    // Tested before the append, so text never outgrows the limit: exactly 64 MiB passes, one byte
    // more is damaged.
    if (text.size() + n > pattern_file_limit) {
      std::snprintf(reason, reason_size, "%s", input_reason(input_check{input_status::failed, EFBIG}));
      return list_load::damaged;
    }
    text.append(block, n);
  }
  // fread gives 0 at the end and on an error alike; only ferror tells them apart.
  if (std::ferror(in.get())) {
    std::snprintf(reason, reason_size, "%s", input_reason(input_check{input_status::failed, EIO}));
    return list_load::unreadable;
  }
  return list_load::loaded;
}

list_load load_pattern_file(const char* path, YAML::Node& root, char* reason, size_t reason_size) {
  std::string text;
  const list_load read = read_pattern_file(path, text, reason, reason_size);
  if (read != list_load::loaded) return read;
  try {
    root = YAML::Load(text);
  } catch (const YAML::Exception& e) {
    std::snprintf(reason, reason_size, "%s", e.what());
    return list_load::damaged;
  }
  return list_load::loaded;
}
