// The one place that decides where a console message goes and at which level.
// console_info: standard output, shown only at verbosity 2.
// console_error: standard error, shown at verbosity 1 and 2 (errors and warnings).
// Callers pass the fixed format strings of the messages; the catalogue gives the words.
#pragma once

#if defined(__GNUC__)
#define TV_PRINTF(a, b) __attribute__((format(printf, a, b)))
#else
#define TV_PRINTF(a, b)
#endif

void console_info(const char* format, ...) TV_PRINTF(1, 2);
void console_error(const char* format, ...) TV_PRINTF(1, 2);
