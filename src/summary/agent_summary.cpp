// The robot and family rows ranked for the views.
#include "summary/agent_summary.h"

#include <algorithm>
#include <cstring>

namespace {

template <typename Row>
void rank_rows(const std::vector<Row>& rows, std::vector<const Row*>& out) {
  // The month summary passes the same object each time, so pointers from an earlier build must go
  // first.
  out.clear();
  for (const Row& r : rows)
    if (r.hits != 0) out.push_back(&r);
  std::sort(out.begin(), out.end(), [](const Row* a, const Row* b) {
    // Hits 5 "b", 9 "c", 5 "a" come out as c, a, b.
    if (a->hits != b->hits) return a->hits > b->hits;
    return std::strcmp(a->name, b->name) < 0;
  });
}

}  // namespace

void build_agent_summary(agent_summary& out) {
  // Both flags are only copied; the lists below are ranked whatever they say.
  out.robots_apart = robots_apart;
  out.browsers = browsers_counted;
  rank_rows(robot_rows, out.robots);
  out.robot_sums = robot_month_totals();
  rank_rows(browser_rows, out.browser_families);
  rank_rows(system_rows, out.system_families);
}
