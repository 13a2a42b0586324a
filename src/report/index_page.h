// The index page: the year chart and the table of the last twelve months, newest
// first, from the history slots.
#pragma once

// 0 written, 1 when the file cannot be opened or written completely (reported; the
// previous page stays).
int write_index_page();

// The month the year chart begins with: the month after the newest month held in the
// history (1 after 12, and 1 for an empty history).
int index_first_month();
