// Incremental runs: a month's log processed in two runs with -p (the state file
// carrying the month between them) ends in the same totals, series, response counts,
// history line and table entries as one run over the whole log.
#include "e2e/persist_e2e.h"

namespace persist_e2e {
namespace {

TEST(PersistIncremental, TwoRunsSplitAtAnHourEqualOneRun) {
  const std::vector<std::string> lines =
      generate_month({4000, 6, 300, 200, 150, 12});
  const size_t split = next_hour_start(lines, lines.size() / 2);
  ASSERT_LT(split, lines.size());

  temp_dir logs, whole, pieces;
  write_file(logs / "whole.log", join(lines, 0, lines.size()));
  write_file(logs / "first.log", join(lines, 0, split));
  write_file(logs / "second.log", join(lines, split, lines.size()));

  run_result one = run_program(whole.path, {"-p", "-q", logs / "whole.log"});
  ASSERT_EQ(one.status, 0) << one.err;
  EXPECT_EQ(one.err, "");

  run_result first = run_program(pieces.path, {"-p", "-q", logs / "first.log"});
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(first.err, "");
  const std::string first_history = read_file(pieces / "tallyvane.hist");
  run_result second = run_program(pieces.path, {"-p", "-q", logs / "second.log"});
  ASSERT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(second.err, "");

  const std::string history = read_file(whole / "tallyvane.hist");
  EXPECT_EQ(history.rfind("3 1999 4000 ", 0), 0u) << history;
  EXPECT_NE(first_history, history) << "the first piece alone must give a smaller month";
  EXPECT_EQ(read_file(pieces / "tallyvane.hist"), history);

  state_sections expected = read_state(read_file(whole / "tallyvane.current"));
  state_sections got = read_state(read_file(pieces / "tallyvane.current"));
  ASSERT_TRUE(expected.complete);
  ASSERT_TRUE(got.complete);
  EXPECT_EQ(expected.fixed[2].rfind("4000 ", 0), 0u) << expected.fixed[2];
  for (size_t i = 0; i < expected.fixed.size(); ++i)
    EXPECT_EQ(got.fixed[i], expected.fixed[i]) << "line " << i + 1;
  const char* names[] = {"monthly sites", "daily sites", "urls", "referrers", "agents"};
  for (size_t t = 0; t < expected.tables.size(); ++t) {
    SCOPED_TRACE(names[t]);
    EXPECT_FALSE(expected.tables[t].empty());
    EXPECT_EQ(got.tables[t], expected.tables[t]);
  }
}

}  // namespace
}  // namespace persist_e2e
