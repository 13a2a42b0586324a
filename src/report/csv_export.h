// The CSV exports of the month summary: one file per table beside the month's page
// (usage_MMYY_sites.csv, _urls, _referrers, _agents, _countries, _days, _hours,
// _codes), each with a header line, fields quoted by RFC 4180 (text always in double
// quotes, a quote doubled; numbers bare; lines ended by CR LF), log text carried as
// UTF-8 (report/export_text.h). The lists hold what the JSON export holds.
#pragma once

#include "report/export_file.h"
#include "summary/month_summary.h"

// Writes the month's files: 0 when every one was written, 1 when one or more could not
// be (each noted in failures; the previous file of that name stays). Prints nothing:
// it may run on a thread of its own.
int write_month_csv(const month_summary& s, export_failures& failures);
