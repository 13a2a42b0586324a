// The country section of the monthly page: the pie chart of the leading countries and
// the table of the month summary's countries.
#pragma once

#include "summary/month_summary.h"

void write_top_countries(const month_summary& s);
