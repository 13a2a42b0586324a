// The run lock (see run_lock.h). The lock file is opened without following a link at
// its name and is never written; an existing one that may only be read (a read-only
// directory) still locks. The descriptor stays open to the end of the process, which
// releases the lock however the run ends.
#include "persist/run_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/console.h"
#include "lang/catalogue.h"

const char run_lock_name[] = ".tallyvane.lock";

namespace {

int lock_fd = -1;

int open_lock_file() {
  constexpr int flags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
  int fd = ::open(run_lock_name, O_RDWR | O_CREAT | flags, 0666);
  if (fd < 0 && errno != ENOENT && errno != ELOOP) fd = ::open(run_lock_name, O_RDONLY | flags);
  return fd;
}

int lock(int fd, int operation) {
  int rc;
  do {
    rc = ::flock(fd, operation);
  } while (rc != 0 && errno == EINTR);
  return rc;
}

bool warn(int error) {
  console_error("%s %s: %s\n", msg_lock_error, run_lock_name, std::strerror(error));
  return false;
}

}  // namespace

bool run_lock_take() {
  if (lock_fd >= 0) return true;
  const int fd = open_lock_file();
  if (fd < 0) return warn(errno);
  if (lock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK) {
      const int error = errno;
      ::close(fd);
      return warn(error);
    }
    console_info("%s\n", msg_lock_wait);
    std::fflush(stdout);  // shown before the wait, also when standard output is a file
    if (lock(fd, LOCK_EX) != 0) {
      const int error = errno;
      ::close(fd);
      return warn(error);
    }
  }
  lock_fd = fd;
  return true;
}
