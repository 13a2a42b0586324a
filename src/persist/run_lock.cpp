// The run lock (see run_lock.h). The lock is the output directory's own: its
// descriptor, which a read-only directory gives too, stays open to the end of the
// process, which releases the lock however the run ends.
#include "persist/run_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "base/console.h"
#include "lang/catalogue.h"

namespace {

int held_fd = -1;

int lock(int fd, int operation) {
  int rc;
  do {
    rc = ::flock(fd, operation);
  } while (rc != 0 && errno == EINTR);
  return rc;
}

directory_lock failed(int fd, int error) {
  if (fd >= 0) ::close(fd);
  directory_lock result;
  result.error = error;
  return result;
}

}  // namespace

directory_lock lock_directory(const char* path, bool wait) {
  const int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return failed(-1, errno);
  if (lock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK || !wait) return failed(fd, errno);
    console_info("%s\n", msg_lock_wait);
    std::fflush(stdout);  // shown before the wait, also when standard output is a file
    if (lock(fd, LOCK_EX) != 0) return failed(fd, errno);
  }
  directory_lock result;
  result.fd = fd;
  return result;
}

int run_lock_take() {
  if (held_fd >= 0) return 0;
  const directory_lock taken = lock_directory(".", true);
  if (taken.fd < 0) return taken.error;
  held_fd = taken.fd;
  return 0;
}
