// The month's robots and browser and system families as the views show them: the rows
// with hits, most hits first (equal hits by name, so that the order depends on no
// order of arrival), and the robots' sums.
#pragma once

#include <vector>

#include "stats/agent_kinds.h"

struct agent_summary {
  bool robots_apart = false;      // Robots apart: the robots table and line are shown
  bool browsers = false;          // Browsers yes: the family tables are shown
  std::vector<const robot_row*> robots;
  robot_totals robot_sums;
  std::vector<const family_row*> browser_families;
  std::vector<const family_row*> system_families;
};

// From the rows of stats/agent_kinds; the pointers stay valid until a row is added.
void build_agent_summary(agent_summary& out);
