// Reading the log: a file, standard input or a buffer in memory, taken in large blocks,
// handed out line by line with the semantics of the C library's line read (at most
// max - 1 characters up to and including the next end of line, then a terminating
// NUL). A log that starts with the magic bytes of gzip, bzip2, xz or zstd is
// decompressed on the fly and handed out the same way. One process-wide stream serves
// the plain read loop (log_open ... log_close); further streams, each its own object,
// serve the merge of several logs (log_stream_open ... log_stream_close), which may
// park a named file between its reads (closed, its buffers released, opened again at
// its place when read). A text that ends early says why (log_failure).
#pragma once
#include <sys/types.h>

#include <cstddef>
#include <cstdint>

// Why a log's text ended before its end.
enum class log_fault {
  none,
  damaged,     // compressed input that does not decode, or is cut short
  no_memory,   // a decoder could not have the memory the input asks for
  unreadable,  // the read call failed (error holds its errno)
};

struct log_failure {
  log_fault fault = log_fault::none;
  int error = 0;
};

// The read call the streams of files and standard input make (the tests put one that
// fails in its place).
extern ssize_t (*log_source_read)(int fd, void* buf, size_t size);

// Opens the named log (nullptr: standard input). false when it cannot be opened,
// errno telling why (EISDIR for a directory, ENOMEM for the buffers or the decoder).
bool log_open(const char* name);

// Opens size bytes at bytes as the log (the tests and the fuzz targets feed the read
// loops this way). The bytes must stay in place until log_close.
bool log_open_memory(const void* bytes, size_t size);

// Reads the next line into buf (size max) and terminates it; a carriage return right
// before the line's end of line is dropped. Returns the number of characters handed
// out, NUL bytes of the line included; 0 at the end of the input.
int log_read_line(char* buf, int max);

// true when a read of length characters into buf (size max) stopped inside its line: it
// took max - 1 characters and the last of them is no end of line. A read that fills
// the buffer with its end of line is a whole line. A read is full by its count of
// characters: NUL bytes in the line do not shorten it.
inline bool log_read_full(const char* buf, int length, int max) {
  return length > 0 && length == max - 1 && buf[length - 1] != '\n';
}

// After a full read (log_read_full): reads the rest of that line through buf, up to and
// including its end of line, and drops it. echo, when set, is given each dropped read
// and whether it ended the line.
void log_drop_rest(char* buf, int max, void (*echo)(const char* text, bool last) = nullptr);

// The next bytes of the log's text, up to room of them, into buf, cut anywhere (the
// caller finds the lines); 0 at the end of the input. Reads and log_read_line may be
// mixed: each takes up where the other stopped.
size_t log_read_block(char* buf, size_t room);

// Closes a named log file and releases the read buffers (safe to call twice).
void log_close();

// true when the input ended early (log_input_failure says why): a compressed log
// damaged or cut short, a decoder without memory, a read that failed; the text handed
// out before that point is all that could be recovered.
bool log_failed();
// Why the input ended early (kept past log_close, as log_failed).
log_failure log_input_failure();

// Streams of their own, with the same semantics as the process-wide one.
struct log_stream;

// The named log (nullptr: standard input) or size bytes at bytes (which must stay in
// place until the stream is closed), opened and its first bytes read; nullptr when it
// cannot be opened (errno tells why for a named log).
log_stream* log_stream_open(const char* name);
log_stream* log_stream_open_memory(const void* bytes, size_t size);

int log_stream_read_line(log_stream& s, char* buf, int max);
void log_stream_drop_rest(log_stream& s, char* buf, int max,
                          void (*echo)(const char* text, bool last) = nullptr);

// true when the stream ended early (log_stream_failure says why).
bool log_stream_failed(const log_stream& s);
log_failure log_stream_failure(const log_stream& s);

// Parks a named regular file's stream between its reads, so that many logs can wait
// without memory or a file descriptor each: the buffers and the decoder are released;
// the file stays open while descriptors are plentiful, else it is closed and the next
// read opens it again by its name (a failure there ends the stream as unreadable,
// ESTALE when the name is now another file). The read goes on at the stream's place.
// A stream at its end is closed for good. Standard input, pipes, bytes
// in memory and a compressed log read beyond its first block (which would have to be
// decoded again) stay as they are. true when the stream was parked or closed.
bool log_stream_park(log_stream& s);

// Closes the stream and frees it (nullptr is ignored).
void log_stream_close(log_stream* s);

// Places in a log's text, for the incremental runs. A place counts the bytes of the
// log's text (decoded, carriage returns included) before it.

// The process-wide stream while a log is open, else nullptr.
log_stream* log_opened_stream();

// true for a log that keeps its text from one run to the next: a named regular file
// (plain or compressed) or bytes in memory; false for standard input and pipes.
bool log_stream_is_file(const log_stream& s);

// Before any text is handed out: the first bytes of the log's text, up to want of
// them (fewer only when the text is shorter), at bytes; they are still handed out
// afterwards. 0 once text was handed out.
size_t log_stream_prefix(log_stream& s, size_t want, const unsigned char*& bytes);

// Before any text is handed out: a plain file's text ends after its last line end as
// the file stands now, so that a line still being written is left for the next run.
// false (nothing changed) for a compressed or unnamed log.
bool log_stream_end_at_last_line(log_stream& s);

// Before any text is handed out: the stream continues at offset, which must lie just
// after a line end of the text. false when the text is shorter or the byte before
// offset is no line end: the stream then stands at the start of its text.
bool log_stream_resume(log_stream& s, uint64_t offset);

// The stream continues at offset, beyond its place and just after a line end of the
// text. false when the text is shorter or the byte before offset is no line end: the
// stream then stands where it stood.
bool log_stream_advance(log_stream& s, uint64_t offset);

// Up to want bytes of the text at the stream's place, into buf, without moving the
// stream: a plain log's from its file (up to its end at the last line end), a
// compressed one's only as far as its current block holds them.
size_t log_stream_peek(const log_stream& s, unsigned char* buf, size_t want);

// The place up to which the text has been handed out.
uint64_t log_stream_offset(const log_stream& s);

// The bytes read so far from the files and standard input of every log (compressed
// bytes for a compressed log), by whichever thread reads them; any thread may ask.
uint64_t log_bytes_read();
