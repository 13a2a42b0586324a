// The configuration reader: keyword/value lines applied to the settings, the keyword
// table (entry 0 "Undefined" stands for an unknown keyword).
#pragma once

// Whether the run can go on without the file: the automatically found file is
// optional, a file named by -c is required.
enum class config_need { optional, required };

// Applies one configuration file; reports unknown keywords (always, on standard
// output). false when the file cannot be opened, which is reported on standard error:
// at level 1 for an optional file, at every level for a required one (the caller then
// ends the run with status 1).
bool read_config(const char* path, config_need need = config_need::optional);

// Heap copy of text that lives for the whole run; nullptr when memory is exhausted.
char* save_string(const char* text);
