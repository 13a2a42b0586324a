// The configuration reader: keyword/value lines applied to the settings, the 49-entry
// keyword table (entry 0 "Undefined" stands for an unknown keyword). Never ends the run.
#pragma once

// Applies one configuration file; reports a file that cannot be opened (level 1) and
// unknown keywords (always, on standard output).
void read_config(const char* path);

// Heap copy of text that lives for the whole run; nullptr when memory is exhausted.
char* save_string(const char* text);
