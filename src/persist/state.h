// The incremental state file: the whole month in progress (clock, counters, series,
// response counts, the five node tables) and the positions of the logs read
// (stats/positions), saved at the end of a run and restored at the start of the next.
// Written atomically (temporary file, then rename).
#pragma once

// Ending of the name under which a state file that did not restore is kept.
extern const char state_damaged_suffix[];

// 0 on success, 1 on any failure (reported through output_failed; the previous file
// then stays as it was). After a failed state_restore the damaged file is first moved
// to IncrementalName + state_damaged_suffix (replacing an older one); when that cannot
// be done nothing is saved.
int state_save();

// 0 when restored or when no file exists; 1 to 13 when the file is not a complete
// state file (every value it had set is back at its start-up value, the positions
// emptied). A file of the layout without positions restores with positions_restored
// false; 13 is a damaged positions section.
int state_restore();
