// Opening the run's own input files: O_NONBLOCK so that a FIFO at the name cannot hold
// the open, then fstat on the descriptor itself (the very file opened, not another put
// at the name meanwhile), and the flag cleared again for ordinary reads.
#include "base/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "lang/catalogue.h"

namespace {

// A descriptor of a regular file at path, open for reading in blocking mode; -1 with
// check set otherwise.
int open_regular(const char* path, input_check& check) {
  check = {};
  const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    check.error = errno;
    check.status = errno == ENOENT ? input_status::missing : input_status::failed;
    return -1;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    check.error = errno;
    ::close(fd);
    return -1;
  }
  if (!S_ISREG(st.st_mode)) {
    check.status = input_status::not_regular;
    ::close(fd);
    return -1;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    check.error = errno;
    ::close(fd);
    return -1;
  }
  check.status = input_status::opened;
  return fd;
}

}  // namespace

input_stream open_input_file(const char* path, input_check& check) {
  const int fd = open_regular(path, check);
  if (fd < 0) return nullptr;
  input_stream stream(::fdopen(fd, "r"));
  if (!stream) {
    check = {input_status::failed, errno};
    ::close(fd);
  }
  return stream;
}

input_check check_input_file(const char* path) {
  input_check check;
  const int fd = open_regular(path, check);
  if (fd >= 0) ::close(fd);
  return check;
}

const char* input_reason(const input_check& check) {
  if (check.status == input_status::not_regular) return msg_not_regular_file;
  return std::strerror(check.error);
}
