// Opening the run's own input files (configuration, history, state, country database)
// for reading: only a regular file is taken, and the open never waits (a FIFO or a
// device at the name is refused at once, not read).
#pragma once
#include <cstdio>
#include <memory>

enum class input_status {
  opened,       // a regular file, open for reading
  missing,      // nothing at the name (ENOENT)
  not_regular,  // a FIFO, a device, a directory, a socket
  failed,       // any other error; error holds its errno
};

struct input_check {
  input_status status = input_status::failed;
  int error = 0;  // errno when failed or missing
};

struct input_closer {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using input_stream = std::unique_ptr<std::FILE, input_closer>;

// Opens path for reading when it names a regular file (links followed). The stream is
// null unless status is opened.
input_stream open_input_file(const char* path, input_check& check);

// Only the check of open_input_file, for a reader that opens the file by its name
// itself; nothing stays open.
input_check check_input_file(const char* path);

// The reason of a check that did not open the file, for a message: "not a regular
// file" in the edition's words, else the system's text of the error.
const char* input_reason(const input_check& check);
