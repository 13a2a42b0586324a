// The JSON exports: the month summary as usage_MMYY.json beside the month's page, and
// the year summary as index.json. Written through RapidJSON's streaming Writer (no
// tree, however many entries); keys English and the same in both editions, dates in
// ISO 8601, counts as numbers, log text carried as UTF-8 (report/export_text.h).
// docs/export-month.schema.json and docs/export-index.schema.json describe them.
#pragma once

#include "report/export_file.h"
#include "summary/month_summary.h"

// 0 written, 1 when the file could not be opened or written completely (noted in
// failures; the previous file of that name stays). Print nothing: they may run on a
// thread of their own.
int write_month_json(const month_summary& s, export_failures& failures);
int write_index_json(const year_summary& y, export_failures& failures);
