// Saving, restoring and resetting the run settings, the report title included.
#include "base/settings.h"

#include <gtest/gtest.h>

#include "lang/catalogue.h"

namespace {

// Each value differs from the default checked below (TopSites 3 against 30), so a setting the
// reset missed would show.
void change_some() {
  verbosity = 0;
  OutputDir = "out";
  IncrementalName = "other.current";
  Incremental = 1;
  TopSites = 3;
  MangleAgents = 5;
  msg_title = "Changed";
}

TEST(Settings, ResetAndRestoreCoverEverySetting) {
  // Taken before the first reset, so the last line can put the globals back as this test found
  // them.
  const settings_values start = settings_save();
  settings_reset_defaults();
  const settings_values defaults = settings_save();
  const char* const title = msg_title;

  change_some();
  settings_reset_defaults();
  EXPECT_EQ(verbosity, 2);
  EXPECT_EQ(OutputDir, nullptr);
  EXPECT_STREQ(IncrementalName, "tallyvane.current");
  EXPECT_EQ(Incremental, 0);
  EXPECT_EQ(TopSites, 30);
  EXPECT_EQ(MangleAgents, 0);
  EXPECT_STREQ(msg_title, "Usage Statistics for");

  change_some();
  settings_restore(defaults);
  EXPECT_EQ(TopSites, 30);
  // Compares pointers, not characters: the restore must bring back the very title pointer saved
  // earlier.
  EXPECT_EQ(msg_title, title);
  settings_restore(start);
}

}  // namespace
