// The guess at a log's format when no LogFormat is set: the first lines of a named log
// are read once more, apart from the run, by the built-in reader and by each preset,
// so that a log the built-in reader misreads can be named with the preset that reads
// it. The run itself reads the log as before.
#pragma once

// How many lines of a log's start the guess reads at most.
constexpr int format_guess_lines = 100;

// The preset ("vhost_combined", ...) that reads most of the first lines of the named
// log where the built-in reader rejects them or takes another field for the site, or
// nullptr when there is none. Only a regular file is read (a pipe or a device would
// lose to the guess what the run must read); nullptr for standard input (name nullptr)
// and for a log that cannot be opened.
const char* guess_log_preset(const char* name);
