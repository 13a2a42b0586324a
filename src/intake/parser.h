// The log line parser: cuts line_buffer in place into the fields of the one
// process-wide LogRecord. Judges nothing but the shape of the line; allocates nothing.
#pragma once

#include "intake/log_record.h"

constexpr int line_size = 4096;  // one read takes at most line_size - 1 characters

extern char line_buffer[line_size];  // the line as read, cut into fields by parse_line
extern char line_copy[line_size];    // the line exactly as read, for Debug output

extern LogRecord log_record;

// In-place splitting of line_buffer (or of another line): blanks outside quotes,
// brackets and parentheses become NUL. parse_fields splits the same way.
void split_fields();
void split_fields(char* line);

// Fills log_record from line_buffer: 1 when the line has the shape of a log line,
// 0 when not. Prints the four truncation warnings (level 1; Debug adds the field).
int parse_line();

// parse_line for any line and record, printing nothing: splits line in place and
// notes the cut fields. With a LogFormat the format reader (intake/log_format) reads
// the line instead. Changes no process-wide state, so it may run on a thread of its
// own.
int parse_fields(char* line, LogRecord& rec, parse_notes& notes);

// Prints the truncation warnings of one parsed line in field order (level 1; Debug
// adds the field, taken from the split line).
void print_parse_notes(const parse_notes& notes, const char* line);
