// The command line: the single-letter option scanner, applying options to the
// settings, and the usage and version texts that end the run.
#pragma once

#include <vector>

extern const char option_string[];  // "c:dhigpqQvVGHTa:n:o:r:s:t:u:x:A:C:I:M:R:S:U:"

// Scanner state, kept between calls.
extern int option_index;   // index of the argument word being scanned (starts at 1)
extern int option_pos;     // option letters already taken from the current word
extern char* option_arg;   // argument of the option just returned, or nullptr
extern int option_letter;  // the letter examined last
extern int option_errors;  // when set, the scanner prints its messages
extern bool option_dash_passed;  // a word "-" right after an option's argument was passed over

// The logs named after the options, in order: every word from option_index on, behind
// a "-" the scanner passed over right after an option's argument ("-o out - a.log"
// names standard input and a.log).
std::vector<const char*> command_logs(int argc, char* const argv[]);

// Resets the scanner to its initial state (for a second scan, as in tests).
void reset_option_scanner();

// The words "--help" and "--version", which next_option returns in place of a letter.
constexpr int option_long_help = 256;
constexpr int option_long_version = 257;

// Next option letter, '?' for an unknown letter or a missing argument, -1 at the end.
// A word beginning with "--" ends the options; "--help" and "--version" give
// option_long_help and option_long_version (and end the options too).
int next_option(int argc, char* const argv[], const char* options);

// Applies one option (as returned by next_option) to the settings; -h, -v, -V end the
// process with status 1, --help and --version with status 0. program is the first
// word of the argument vector. false when the run must end with status 1: a -c file
// that cannot be opened (its message printed).
bool apply_option(int letter, char* arg, const char* program);

// The usage text and the version banner on standard output; both end the process
// with the given status.
[[noreturn]] void show_usage(const char* program, int status);
[[noreturn]] void show_version(int status);
