// Crash-safe file replacement for every output file: everything is written to a
// temporary file beside the target, which is synced and renamed over the target only
// when every write, the flush and the close succeeded. A process killed at any moment
// therefore leaves the previous complete file or the new complete one, plus at most one
// stray temporary file that no reader ever opens.
// Never writes to the target itself, never opens anything through a link at the
// target's name, and never leaves a temporary file behind on a failure it can see.
#include "base/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/console.h"

int output_failures = 0;

namespace {

constexpr size_t stream_buffer_size = 256 * 1024;

// Syncs the directory that holds path, so that a rename survives a system crash.
// Best effort: a directory that cannot be opened or synced changes nothing.
void sync_parent_directory(const char* path) {
  char dir[sizeof(atomic_file::target)];
  if (!parent_directory(path, dir, sizeof dir)) return;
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

bool fail_open(atomic_file& file, int error) {
  file.error = error != 0 ? error : EIO;
  file.temp[0] = '\0';
  return false;
}

// The mode of the new file: the permission bits of a regular file at the name (lstat:
// a link's target lends nothing), else what open(2) would give a new file.
mode_t new_file_mode(const struct stat& existing, bool regular) {
  if (regular) return existing.st_mode & 0777;
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

bool parent_directory(const char* path, char* dir, size_t size) {
  const char* slash = std::strrchr(path, '/');
  int n;
  if (slash == nullptr)
    n = std::snprintf(dir, size, ".");
  else if (slash == path)
    n = std::snprintf(dir, size, "/");
  else
    n = std::snprintf(dir, size, "%.*s", static_cast<int>(slash - path), path);
  return n >= 0 && static_cast<size_t>(n) < size;
}

bool atomic_open(atomic_file& file, const char* target) {
  file.stream = nullptr;
  file.buffer = nullptr;
  file.temp[0] = '\0';
  file.error = 0;
  int n = std::snprintf(file.target, sizeof file.target, "%s", target);
  if (n < 0 || static_cast<size_t>(n) >= sizeof file.target) return fail_open(file, ENAMETOOLONG);
  n = std::snprintf(file.temp, sizeof file.temp, "%s.tmpXXXXXX", target);
  if (n < 0 || static_cast<size_t>(n) >= sizeof file.temp) return fail_open(file, ENAMETOOLONG);

  // Rewriting a file in place keeps its permission bits and fails when the file may
  // not be written; the replacement does the same, so a file the operator made
  // read-only stays untouched and a file shared with a group stays shared. Set-id
  // bits are never carried over.
  struct stat existing {};
  const bool regular = ::lstat(target, &existing) == 0 && S_ISREG(existing.st_mode);
  if (regular && ::access(target, W_OK) != 0) return fail_open(file, errno);

  // mkstemp creates the file with O_CREAT | O_EXCL (a name that exists, a dangling
  // link included, is never opened) and mode 0600.
  int fd = ::mkstemp(file.temp);
  if (fd < 0) return fail_open(file, errno);
  if (::fchmod(fd, new_file_mode(existing, regular)) != 0) {
    const int error = errno;
    ::close(fd);
    ::unlink(file.temp);
    return fail_open(file, error);
  }

  file.stream = ::fdopen(fd, "w");
  if (file.stream == nullptr) {
    const int error = errno;
    ::close(fd);
    ::unlink(file.temp);
    return fail_open(file, error);
  }
  file.buffer = static_cast<char*>(std::malloc(stream_buffer_size));
  if (file.buffer != nullptr) {
    std::setvbuf(file.stream, file.buffer, _IOFBF, stream_buffer_size);
  }
  return true;
}

bool atomic_commit(atomic_file& file, bool ok) {
  if (file.stream == nullptr) {
    if (file.error == 0) file.error = EBADF;
    return false;
  }
  int error = 0;
  errno = 0;
  if (std::fflush(file.stream) != 0 && error == 0) error = errno != 0 ? errno : EIO;
  if (std::ferror(file.stream) && error == 0) error = EIO;
  if (error == 0 && ::fsync(::fileno(file.stream)) != 0) error = errno;
  if (std::fclose(file.stream) != 0 && error == 0) error = errno != 0 ? errno : EIO;
  release(file);
  if (error == 0 && !ok) error = EIO;

  if (error == 0 && std::rename(file.temp, file.target) != 0) error = errno;
  if (error == 0) {
    sync_parent_directory(file.target);
  } else {
    ::unlink(file.temp);
  }
  file.temp[0] = '\0';
  file.error = error;
  return error == 0;
}

void output_failed(const char* message, const char* name, int error) {
  ++output_failures;
  console_error("%s %s: %s\n", message, name, std::strerror(error != 0 ? error : EIO));
}
