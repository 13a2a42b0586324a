// The incremental state file: the whole month in progress (clock, counters, series,
// response counts, the five node tables), the positions of the logs read
// (stats/positions) and, with Visits and MissingPages, the visitors and entry pages
// (stats/visits) and the missing and failing pages (stats/missing), saved at the end
// of a run and restored at the start of the next.
// Written atomically (temporary file, then rename).
#pragma once

// Ending of the name under which a state file that did not restore is kept.
extern const char state_damaged_suffix[];

// 0 on success, 1 on any failure (reported through output_failed; the previous file
// then stays as it was). A refused state file that could not be moved aside is tried
// again first (replacing an older one); when it still cannot be moved nothing is saved.
int state_save();

// 0 when restored, when no file exists and when the name holds no regular file (a
// warning); 1 to 17 when the file is not a complete state file (every value it had set
// is back at its start-up value, the positions emptied): the file is then moved to
// IncrementalName + state_damaged_suffix at once (a failure reported through
// output_failed, and tried again by state_save). A file of the layout without
// positions restores with positions_restored false; 13 is a damaged positions
// section, 14 a damaged visits section, 15 the robots, 16 the families, 17 the missing
// pages. A visits (missing pages) section restored by a run without Visits
// (MissingPages) is dropped, with a warning naming the file; a file without one
// restores with none.
int state_restore();
// What state_restore gives for a state that holds robots counted apart when this run
// does not count them apart (Robots apart is off): nothing restored, the file left as
// it is; the caller ends the run.
constexpr int state_needs_robots = 100;

// Where the state file that state_restore refused lies: its .damaged name, or
// IncrementalName while it could not be moved.
const char* state_kept_name();
