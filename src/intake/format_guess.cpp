// The format guess (see format_guess.h).
#include "intake/format_guess.h"

#include <sys/stat.h>

#include <cstring>

#include "intake/log_format.h"
#include "intake/log_input.h"
#include "intake/parser.h"

namespace {

// The presets in the order they are tried: the more particular layout first, since
// vhost_common also reads a vhost_combined line.
constexpr const char* guess_presets[] = {"vhost_combined", "vhost_common", "combined", "common"};
constexpr int guess_preset_count = static_cast<int>(sizeof guess_presets / sizeof guess_presets[0]);

struct stream_closer {
  log_stream* s;
  ~stream_closer() { log_stream_close(s); }
};

}  // namespace

const char* guess_log_preset(const char* name) {
  if (name == nullptr) return nullptr;
  struct stat info {};
  if (::stat(name, &info) != 0 || !S_ISREG(info.st_mode)) return nullptr;

  log_format formats[guess_preset_count];
  bool usable[guess_preset_count] = {};
  for (int p = 0; p < guess_preset_count; ++p) {
    format_error error;
    usable[p] = log_format_compile(guess_presets[p], formats[p], error);
  }

  stream_closer log{log_stream_open(name)};
  if (log.s == nullptr) return nullptr;

  // The built-in reader is parse_fields without an active format; the guess runs only
  // when none is set.
  if (log_format_active) return nullptr;

  char line[line_size];
  char builtin_line[line_size];
  char preset_line[line_size];
  LogRecord builtin{};
  LogRecord read{};
  parse_notes notes;
  int lines = 0;
  int favoured[guess_preset_count] = {};
  while (lines < format_guess_lines) {
    const int n = log_stream_read_line(*log.s, line, line_size);
    if (n == 0) break;
    if (log_read_full(line, n, line_size)) {
      // An over-long line is bad for every reader: not counted.
      log_stream_drop_rest(*log.s, line, line_size);
      continue;
    }
    ++lines;
    std::memcpy(builtin_line, line, static_cast<size_t>(n) + 1);
    const bool builtin_reads = parse_fields(builtin_line, builtin, notes) != 0;
    for (int p = 0; p < guess_preset_count; ++p) {
      if (!usable[p]) continue;
      std::memcpy(preset_line, line, static_cast<size_t>(n) + 1);
      if (log_format_read(formats[p], preset_line, read, notes) == 0) continue;
      if (!builtin_reads || std::strcmp(builtin.host, read.host) != 0) ++favoured[p];
    }
  }
  for (int p = 0; p < guess_preset_count; ++p) {
    if (lines > 0 && favoured[p] * 2 > lines) return guess_presets[p];
  }
  return nullptr;
}
