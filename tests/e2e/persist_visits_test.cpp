// Visits and missing pages over incremental runs: a month's log in ten -p runs (the
// state carrying the visitor table and the missing pages between them) gives the
// visits, visitors, pages, entry pages, missing and failing pages of one run over the
// whole log; a state written without Visits restores with it on, and one
// with visits restored by a run without Visits says so and goes on.
#include "e2e/persist_e2e.h"

namespace persist_e2e {
namespace {

// The visit section of a month page, from its anchor to the end of its table.
std::string page_section(const std::string& page, const std::string& anchor) {
  const size_t at = page.find(anchor);
  if (at == std::string::npos) return "";
  return page.substr(at, page.find("</TABLE>", at) - at);
}

TEST(PersistVisits, TenSlicesEqualOneRun) {
  // Twenty sites with three agents each: each visitor comes back every couple of hours,
  // so that a timeout of two hours both continues visits and starts new ones, also
  // across the slices' ends and midnight.
  const std::vector<std::string> lines = generate_month({4000, 6, 20, 200, 150, 3});
  temp_dir logs, whole, pieces;
  write_file(logs / "tallyvane.conf", "Visits yes\nVisitTimeout 120\nMissingPages yes\n");
  write_file(logs / "whole.log", join(lines, 0, lines.size()));
  std::vector<std::string> slices;
  size_t begin = 0;
  for (int k = 1; k <= 10; ++k) {
    const size_t end = k == 10 ? lines.size() : next_hour_start(lines, lines.size() * k / 10);
    const std::string name = logs / ("slice" + std::to_string(k) + ".log");
    write_file(name, join(lines, begin, end));
    slices.push_back(name);
    begin = end;
  }
  const std::string conf = logs / "tallyvane.conf";
  run_result one = run_program(whole.path, {"-c", conf, "-p", "-q", logs / "whole.log"});
  ASSERT_EQ(one.status, 0) << one.err;
  EXPECT_EQ(one.err, "");
  for (const std::string& slice : slices) {
    run_result r = run_program(pieces.path, {"-c", conf, "-p", "-q", slice});
    ASSERT_EQ(r.status, 0) << slice << r.err;
    EXPECT_EQ(r.err, "");
  }

  const state_sections expected = read_state(read_file(whole / "tallyvane.current"));
  const state_sections got = read_state(read_file(pieces / "tallyvane.current"));
  ASSERT_TRUE(expected.complete);
  ASSERT_TRUE(got.complete);
  ASSERT_EQ(expected.visit_counts.size(), 33u);
  EXPECT_EQ(expected.visit_counts[0], "# -visits- 60\n");
  EXPECT_EQ(got.visit_counts, expected.visit_counts);
  EXPECT_EQ(got.visitors, expected.visitors);
  EXPECT_EQ(got.entry_pages, expected.entry_pages);
  EXPECT_FALSE(expected.entry_pages.empty());
  ASSERT_EQ(expected.missing.size(), 3u);
  for (const auto& table : expected.missing) EXPECT_FALSE(table.empty());
  EXPECT_EQ(got.missing, expected.missing);

  // Neither every request a visit nor one visit a visitor: the timeout decides.
  unsigned long long visitors = 0, visits = 0, pages = 0;
  ASSERT_EQ(std::sscanf(expected.visit_counts[1].c_str(), "%llu %llu %llu", &visitors, &visits,
                        &pages),
            3);
  EXPECT_EQ(visitors, 60u);
  EXPECT_GT(visits, 2 * visitors);
  EXPECT_LT(visits, 4000u / 2);

  const std::string page_one = read_file(whole / "usage_0399.html");
  const std::string page_ten = read_file(pieces / "usage_0399.html");
  for (const char* anchor : {"<A NAME=\"VISITS\">", "<A NAME=\"ENTRYPAGES\">", "<A NAME=\"MISSING\">",
                             "<A NAME=\"MISSINGREFS\">", "<A NAME=\"FAILING\">"}) {
    SCOPED_TRACE(anchor);
    EXPECT_NE(page_section(page_one, anchor), "");
    EXPECT_EQ(page_section(page_ten, anchor), page_section(page_one, anchor));
  }
}

TEST(PersistVisits, StatesWithAndWithoutVisits) {
  const std::vector<std::string> lines = generate_month({400, 2, 10, 20, 10, 2});
  const size_t split = next_hour_start(lines, lines.size() / 2);
  temp_dir logs, dir;
  write_file(logs / "on.conf", "Visits yes\n");
  write_file(logs / "off.conf", "Visits no\n");
  write_file(logs / "first.log", join(lines, 0, split));
  write_file(logs / "second.log", join(lines, split, lines.size()));

  // Written without Visits, restored with it: the visits count from the restore on.
  run_result off = run_program(dir.path, {"-c", logs / "off.conf", "-p", "-q", logs / "first.log"});
  ASSERT_EQ(off.status, 0) << off.err;
  EXPECT_EQ(read_file(dir / "tallyvane.current").find("# -visits- "), std::string::npos);
  run_result on = run_program(dir.path, {"-c", logs / "on.conf", "-p", "-q", logs / "second.log"});
  ASSERT_EQ(on.status, 0) << on.err;
  EXPECT_EQ(on.err, "");
  const state_sections with = read_state(read_file(dir / "tallyvane.current"));
  ASSERT_TRUE(with.complete);
  EXPECT_FALSE(with.visitors.empty());

  // Restored without Visits: a warning naming the state, the rest of the month kept.
  write_file(logs / "third.log", lines.back());
  run_result again = run_program(dir.path, {"-c", logs / "off.conf", "-p", "-q", logs / "third.log"});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_NE(again.err.find("Visits yes"), std::string::npos) << again.err;
  EXPECT_NE(again.err.find("tallyvane.current"), std::string::npos) << again.err;
  const state_sections without = read_state(read_file(dir / "tallyvane.current"));
  ASSERT_TRUE(without.complete);
  EXPECT_TRUE(without.visit_counts.empty());
  EXPECT_EQ(with.fixed[2].rfind("400 ", 0), 0u) << with.fixed[2];
  EXPECT_EQ(without.fixed[2].rfind("401 ", 0), 0u) << without.fixed[2];
}

}  // namespace
}  // namespace persist_e2e
