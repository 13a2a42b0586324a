// The sections of the monthly page that MissingPages adds: the URLs answering 404 with
// the referrers that led to them, and the URLs answering 5xx, each a view of the month
// summary's lists.
#pragma once

#include "summary/month_summary.h"

void write_missing_pages(const month_summary& s);
