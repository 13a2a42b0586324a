// Scratch directory, quiet settings and the month reset shared by the fuzz targets. Only the program's own entry points are called; nothing here
// stands in for a unit of the program.
#include "fuzz_support.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/settings.h"
#include "intake/record.h"
#include "stats/model.h"
#include "stats/positions.h"

namespace {

char scratch_dir[4096];

// A copy of standard error taken at set-up, for fuzz_fail: run.sh closes the
// target's own standard error (libFuzzer's -close_fd_mask=2) so that the program's
// warnings cost nothing, while sanitizer and fuzzer reports keep their own copy.
int report_fd = STDERR_FILENO;

void remove_scratch() {
  if (scratch_dir[0] == '\0') return;
  if (DIR* dir = ::opendir(scratch_dir)) {
    while (const dirent* entry = ::readdir(dir)) {
      if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
        continue;
      char path[sizeof scratch_dir + 256];
      std::snprintf(path, sizeof path, "%s/%s", scratch_dir, entry->d_name);
      ::unlink(path);
    }
    ::closedir(dir);
  }
  ::rmdir(scratch_dir);
  scratch_dir[0] = '\0';
}

bool usable_dir(const char* dir) { return dir != nullptr && dir[0] != '\0' && ::access(dir, W_OK) == 0; }

}  // namespace

void fuzz_setup() {
  verbosity = 0;
  if (scratch_dir[0] != '\0') return;

  const char* base = std::getenv("FUZZ_SCRATCH");
  if (!usable_dir(base)) base = "/dev/shm";
  if (!usable_dir(base)) base = std::getenv("TMPDIR");
  if (!usable_dir(base)) base = "/tmp";
  std::snprintf(scratch_dir, sizeof scratch_dir, "%s/tallyvane-fuzz-XXXXXX", base);
  if (::mkdtemp(scratch_dir) == nullptr || ::chdir(scratch_dir) != 0) {
    std::fprintf(stderr, "fuzz: cannot make a scratch directory under %s\n", base);
    std::abort();
  }
  std::atexit(remove_scratch);

  const int saved = ::dup(STDERR_FILENO);
  if (saved >= 0) report_fd = saved;

  // The program prints some messages whatever the verbosity (the invalid-keyword
  // warning, for one); the fuzzer's own output goes to standard error.
  std::fflush(stdout);
  const int null_fd = ::open("/dev/null", O_WRONLY);
  if (null_fd >= 0) {
    ::dup2(null_fd, STDOUT_FILENO);
    ::close(null_fd);
  }
}

void write_input_file(const char* name, const uint8_t* data, size_t size) {
  std::FILE* file = std::fopen(name, "wb");
  if (file == nullptr) fuzz_fail("cannot create the input file in the scratch directory");
  const bool ok = (size == 0 || std::fwrite(data, 1, size, file) == size);
  if (std::fclose(file) != 0 || !ok) fuzz_fail("cannot write the input file");
}

void start_of_run() {
  reset_month_model();
  clear_history();
  positions_clear();
  good_date_seen = 0;
}

void fuzz_fail(const char* what) {
  char message[512];
  const int n = std::snprintf(message, sizeof message, "fuzz: property broken: %s\n", what);
  if (n > 0) {
    const size_t length = static_cast<size_t>(n) < sizeof message ? static_cast<size_t>(n)
                                                                   : sizeof message - 1;
    if (::write(report_fd, message, length) < 0) {
      // Nothing more can be done; the abort below still marks the input.
    }
  }
  std::abort();
}
