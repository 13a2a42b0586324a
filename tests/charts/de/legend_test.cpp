// German edition: the year chart's legend uses the edition's own, longer words,
// which moves its start to x = 322.
#include "charts/chart_fixture.h"
#include "charts/charts.h"

using namespace chart_test;
using namespace charts;

namespace {

using GermanYearChart = ChartDir;

TEST_F(GermanYearChart, LegendStartsAt322) {
  const uint64_t zeros[12] = {};
  const double no_kbytes[12] = {};
  ASSERT_EQ(year_chart("usage.gif", "Zusammenfassung", 1, zeros, zeros, zeros, no_kbytes), 0);
  image_ptr im = load("usage.gif");
  ASSERT_TRUE(im);
  expect_legend_at(im.get(), 322);
}

}  // namespace
