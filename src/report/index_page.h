// The index page: the year chart and the table of the last twelve months, newest
// first, from the history slots.
#pragma once

// 0 written, 1 when the file cannot be opened.
int write_index_page();
