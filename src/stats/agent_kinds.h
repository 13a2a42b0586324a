// What the agents of the month are: each distinct whole agent string classified once
// (robot or not, browser and system family) and kept by the 64-bit hash of its text,
// and the month's rows those classes count into: one row per robot (listed by the
// robot list, or an unlisted agent that asked for /robots.txt), one per browser
// family and one per system family. Main thread only.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "agents/browser_list.h"
#include "agents/robot_list.h"

struct robot_row {
  char name[robot_name_size];
  char kind[robot_kind_size];  // the list's tag, or "robots.txt" for an unlisted agent
  bool ai = false;
  uint64_t hits = 0;
  uint64_t pages = 0;
  double bytes = 0;
  char last[15] = "";  // the newest request's time as 14 digits (yyyymmddhhmmss)
};

struct family_row {
  char name[family_size];
  uint64_t hits = 0;
  uint64_t pages = 0;
  uint64_t visits = 0;  // with Visits: the visits begun by the family's agents
};

// Which parts run: set by the driver once the lists are loaded, before any line.
extern bool robots_apart;     // Robots apart
extern bool browsers_counted; // Browsers yes

// The classes of one distinct agent: its robot pattern (-1 none) and its family rows
// (-1 when Browsers is off).
struct agent_kind {
  int robot = -1;
  int browser = -1;
  int system = -1;
};

// The classes of the agent with the given whole text and its hash; classified at its
// first sight and kept (past the cache's bound an agent is classified each time).
agent_kind agent_kind_of(uint64_t hash, std::string_view whole);

// The month's rows, in the order of their first count (rows of an earlier month of
// the run stay with no hits).
extern std::vector<robot_row> robot_rows;
extern std::vector<family_row> browser_rows;
extern std::vector<family_row> system_rows;

// The row of a listed robot pattern, of an unlisted agent's name (kind "robots.txt"),
// of a browser or system family: found or made. -1 without memory.
int robot_row_of_pattern(int pattern);
int robot_row_named(std::string_view name, std::string_view kind, bool ai);
int browser_row_named(std::string_view name);
int system_row_named(std::string_view name);

// A visit begun by an agent of these classes, counted in its family rows (none when
// Browsers is off).
void count_family_visit(const agent_kind& k);

// One request counted in a robot's row.
void count_robot(int row, bool page, double bytes, const char (&stamp)[15]);

// The month's sums of the robot rows.
struct robot_totals {
  uint64_t hits = 0;
  uint64_t pages = 0;
  double bytes = 0;
  uint64_t robots = 0;  // rows with hits
};
robot_totals robot_month_totals();

// Every row's counts back to zero at a month's end; the names and the cache stay.
void clear_agent_rows();
// The rows and the cache emptied (start-up state).
void reset_agent_kinds();
