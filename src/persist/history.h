// The history file: the twelve-month summary carried from run to run, one line per
// month with hits. Written atomically (temporary file, then rename).
#pragma once

// Empties the twelve slots, then loads HistoryName if it exists.
void history_read();

// Writes every slot that holds a month with hits, replacing the file.
void history_write();
