// The sections of the robots counted apart and of the browser and system families on
// the monthly page, and their menu entries.
#pragma once

#include "summary/month_summary.h"

// The menu entries of the sections that the page shows.
void write_agent_menu(const month_summary& s);
// The summary table's robots line (Robots apart).
void write_robot_summary_line(const month_summary& s);
// The robots table (Robots apart) and the two family tables (Browsers yes), each only
// when it has rows.
void write_robot_table(const month_summary& s);
void write_family_tables(const month_summary& s);
