// Levelled console output (see console.h).
#include "base/console.h"

#include <cstdarg>
#include <cstdio>

#include "base/settings.h"
#include "base/terminal.h"

// The level is tested before progress_erase, so a suppressed message returns without touching the
// terminal or reading its arguments.
void console_info(const char* format, ...) {
  if (verbosity < 2) return;
  progress_erase();
  va_list args;
  va_start(args, format);
  std::vfprintf(stdout, format, args);
  // Each va_start needs its va_end before the function returns.
  va_end(args);
}

void console_error(const char* format, ...) {
  if (verbosity < 1) return;
  progress_erase();
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
}
