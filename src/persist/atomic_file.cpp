// Crash-safe file replacement for the history and state files: everything is written
// to a temporary file beside the target, which is synced and renamed over the target
// only when every write, the flush and the close succeeded. A process killed at any
// moment therefore leaves the previous complete file or the new complete one, plus at
// most one stray temporary file that no reader ever opens.
// Never writes to the target itself and never leaves a temporary file behind on a
// failure it can see.
#include "persist/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t stream_buffer_size = 256 * 1024;

// Syncs the directory that holds path, so that a rename survives a system crash.
// Best effort: a directory that cannot be opened or synced changes nothing.
void sync_parent_directory(const char* path) {
  char dir[sizeof(atomic_file::target)];
  const char* slash = std::strrchr(path, '/');
  if (slash == nullptr) {
    std::snprintf(dir, sizeof dir, ".");
  } else if (slash == path) {
    std::snprintf(dir, sizeof dir, "/");
  } else {
    std::snprintf(dir, sizeof dir, "%.*s", static_cast<int>(slash - path), path);
  }
  int fd = ::open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

void release(atomic_file& file) {
  std::free(file.buffer);
  file.buffer = nullptr;
  file.stream = nullptr;
}

}  // namespace

bool atomic_open(atomic_file& file, const char* target) {
  file.stream = nullptr;
  file.buffer = nullptr;
  file.temp[0] = '\0';
  int n = std::snprintf(file.target, sizeof file.target, "%s", target);
  if (n < 0 || static_cast<size_t>(n) >= sizeof file.target) return false;
  n = std::snprintf(file.temp, sizeof file.temp, "%s.tmpXXXXXX", target);
  if (n < 0 || static_cast<size_t>(n) >= sizeof file.temp) {
    file.temp[0] = '\0';
    return false;
  }

  // Rewriting a file in place keeps its permission bits and fails when the file may
  // not be written; the replacement does the same, so a file the operator made
  // read-only stays untouched and a file shared with a group stays shared.
  struct stat existing {};
  const bool exists = ::stat(target, &existing) == 0 && S_ISREG(existing.st_mode);
  if (exists && ::access(target, W_OK) != 0) {
    file.temp[0] = '\0';
    return false;
  }

  int fd = ::mkstemp(file.temp);
  if (fd < 0) {
    file.temp[0] = '\0';
    return false;
  }
  // mkstemp creates the file with mode 0600; give it the target's mode, or what
  // open(2) would have given a new file.
  if (exists) {
    ::fchmod(fd, existing.st_mode & 07777);
  } else {
    mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
  }

  file.stream = ::fdopen(fd, "w");
  if (file.stream == nullptr) {
    ::close(fd);
    ::unlink(file.temp);
    file.temp[0] = '\0';
    return false;
  }
  file.buffer = static_cast<char*>(std::malloc(stream_buffer_size));
  if (file.buffer != nullptr) {
    std::setvbuf(file.stream, file.buffer, _IOFBF, stream_buffer_size);
  }
  return true;
}

bool atomic_commit(atomic_file& file, bool ok) {
  if (file.stream == nullptr) return false;
  bool good = ok;
  if (std::fflush(file.stream) != 0) good = false;
  if (std::ferror(file.stream)) good = false;
  if (good && ::fsync(::fileno(file.stream)) != 0) good = false;
  if (std::fclose(file.stream) != 0) good = false;
  release(file);

  if (good && std::rename(file.temp, file.target) != 0) good = false;
  if (good) {
    sync_parent_directory(file.target);
  } else {
    ::unlink(file.temp);
  }
  file.temp[0] = '\0';
  return good;
}
