// What the program does when its output is a terminal, and only then (never for files,
// pipes or cron): the progress line of a long read on standard error, and the edition's
// ISO 8859-1 texts shown in UTF-8 on a terminal whose character set is UTF-8.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

// At start-up, before anything is printed: when the edition's texts are ISO 8859-1
// (msg_charset) and the locale's character set is UTF-8, standard output and standard
// error, each when it is a terminal, are replaced by streams that write their bytes in
// UTF-8 to the same descriptor. A byte that begins a well-formed UTF-8 sequence (a log
// name, say) keeps it; every other byte from 0x80 up is taken as ISO 8859-1.
void terminal_setup();

// The conversion itself, for the tests: text (length bytes) as terminal_setup's streams
// write it, into out (room at least 2 * length). Returns the bytes written. A sequence
// cut short at the end of the text is converted as ISO 8859-1.
size_t latin1_to_terminal(const char* text, size_t length, char* out);

// The progress line. progress_start starts a timer thread when standard error is a
// terminal and the level is 2; two seconds on, and then twice a second, it raises a
// flag that the read loops test for each line (progress_due) and answer with
// progress_draw on the main thread, so that the read itself pays one load of a flag
// per line. progress_stop erases the line and joins the thread.
extern std::atomic<bool> progress_flag;
inline bool progress_due() { return progress_flag.load(std::memory_order_relaxed); }

void progress_start();
// Redraws the line: the log, the lines and megabytes read so far, the lines per second.
void progress_draw(const char* log, uint64_t lines, uint64_t bytes);
// Erases a line that is shown, so that a message can take its place (the console
// functions call it); the next progress_draw shows it again.
void progress_erase();
void progress_stop();
