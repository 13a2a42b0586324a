// Parsing ahead of the read loop: worker threads take turns reading the log's text and
// cutting it into lines exactly as the read loop would (over-long lines and the reads
// that continue them included), split and parse the lines and prepare their records
// (date, normalised names), and the main thread takes the results in log order and
// does the accounting.
// The adds to the two site tables, the costliest part of the accounting when a month
// has many distinct sites, are handed to a site thread that makes them in log order;
// the main thread waits for it (site_sync) before it reads or releases those tables.
// Everything that prints stays on the main thread, except the site adds' messages of
// exhausted memory, so the output is the same as reading line by line.
// Not used with Debug, whose messages show the raw line.
#pragma once

#include "intake/parsed_line.h"

constexpr int read_ahead_max_workers = 6;

// The most text of the log one chunk of lines takes; the first chunk holds the log's
// first bytes up to the end of the last whole read among them.
constexpr int read_ahead_chunk_text = 256 * 1024;

// The chunks of the ring for the given number of workers: one for each worker, one that
// waits parsed, one the main thread accounts for and two the site thread may still be
// behind on. More only take memory, since the main thread is the slower side.
constexpr int read_ahead_ring_chunks(int workers) { return workers + 4; }

// The workers for a run that may use the given number of processors: two fewer than
// that (the main thread and the site thread run beside them), at most
// read_ahead_max_workers, beyond which the workers wait for the main thread and for
// their turns at the input; 0 on fewer than four processors, where the run reads line
// by line: on one the threads would only take turns, and a single worker does not
// shorten the run.
int plan_read_ahead(int processors);

// The order the site thread makes the site adds in: the log's, from the site jobs of
// the lines handed out (parsed_line::defer); or the accounting's, when the caller holds
// lines back and accounts them in another order: then a record accounted out of log
// order takes its job from read_ahead_site_job.
enum class site_order { log, accounting };

// Starts workers worker threads (1 to read_ahead_max_workers) on the
// open log, or on the merge of several logs while one is active, and the site thread
// when it can make the site adds (with group names that fit a site name). With a
// window (seconds the caller holds lines back for), the workers mark the lines that
// may go on at once (parsed_line::in_order). false when threads cannot be had: the
// caller then reads line by line.
bool read_ahead_start(int workers, site_order order = site_order::log, long window = 0);

// The next line in log order, nullptr once the input has ended. The record may be
// changed by the caller.
parsed_line* read_ahead_next();
// The lines read_ahead_next hands out from now on are written into line, the caller's
// own (nullptr: the reader's own, the same for every line).
void read_ahead_into(parsed_line* line);
// With site_order::accounting, for a record accounted out of log order (held back, or
// parsed by the main thread): its job, for record_account to write (the host, of
// host_size bytes, and its key are copied), which the site thread makes in its place:
// after the site adds of every record accounted before it, before those of every
// record after. The jobs taken before it are finished. nullptr when the site thread
// does not run, and the caller makes the site adds itself. Waits while the site thread
// is a whole queue of such jobs behind.
site_job* read_ahead_site_job(const char* host, const name_key& key);
// With site_order::accounting: a record has been accounted, with a job from
// read_ahead_site_job or, with own_job, with the site job of the line handed out last
// (parsed_line::defer); jobs taken from now on come after it.
void read_ahead_accounted(bool own_job);

// Stops and joins the threads and releases the buffers (safe to call twice).
void read_ahead_stop();
