// Reading the log: a file or standard input, taken in large blocks, handed out line by
// line with the semantics of the C library's line read (at most max - 1 characters up
// to and including the next end of line, then a terminating NUL).
#pragma once
#include <cstddef>

// Opens the named log (nullptr: standard input). false when it cannot be opened.
bool log_open(const char* name);

// Reads the next line into buf (size max); false at the end of the input.
bool log_read_line(char* buf, int max);

// Closes a named log file.
void log_close();
