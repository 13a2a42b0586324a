// Year chart and the shared canvas: palette, frame, bars, scales and legend.
#include <cmath>
#include <cstring>

#include "charts/chart_fixture.h"
#include "charts/charts.h"
#include "lang/codes.h"

using namespace chart_test;
using namespace charts;

namespace {

struct year_data {
  uint64_t hits[12] = {};
  uint64_t files[12] = {};
  uint64_t sites[12] = {};
  double kbytes[12] = {};
};

class YearChart : public ChartDir {
 protected:
  image_ptr draw(const year_data& d, int first_month = 1) {
    EXPECT_EQ(year_chart("usage.gif", "Usage summary for example.org", first_month, d.hits, d.files,
                         d.sites, d.kbytes),
              0);
    return load("usage.gif");
  }
};

TEST_F(YearChart, WritesPlainGifWithEightColours) {
  year_data d;
  draw(d);
  expect_gif_palette(bytes_of("usage.gif"), 8);
}

TEST_F(YearChart, CanvasHasBevelAndEtchedFrame) {
  year_data d;
  image_ptr im = draw(d);
  ASSERT_TRUE(im);
  ASSERT_EQ(gdImageSX(im.get()), 512);
  ASSERT_EQ(gdImageSY(im.get()), 256);
  gdImagePtr p = im.get();
  EXPECT_EQ(at(p, 0, 0), black);
  EXPECT_EQ(at(p, 511, 255), black);
  EXPECT_EQ(at(p, 2, 2), white);
  EXPECT_EQ(at(p, 4, 100), white);
  EXPECT_EQ(at(p, 100, 4), white);
  EXPECT_EQ(at(p, 509, 253), dark_grey);
  EXPECT_EQ(at(p, 507, 100), dark_grey);
  EXPECT_EQ(at(p, 100, 251), dark_grey);
  EXPECT_EQ(at(p, 5, 100), grey);
  EXPECT_EQ(at(p, 20, 25), black);
  EXPECT_EQ(at(p, 491, 235), black);
  EXPECT_EQ(at(p, 19, 24), white);
  EXPECT_EQ(at(p, 490, 234), white);
  EXPECT_EQ(at(p, 100, 100), grey);
  // Dividers between the panels.
  EXPECT_EQ(at(p, 305, 60), black);
  EXPECT_EQ(at(p, 304, 60), white);
  EXPECT_EQ(at(p, 400, 130), black);
  EXPECT_EQ(at(p, 400, 129), white);
  // The title is blue medium bold starting at (20, 8).
  EXPECT_GT(count_colour(p, blue, 20, 8, 200, 20), 0);
  EXPECT_EQ(count_colour(p, blue, 6, 6, 19, 22), 0);
}

TEST_F(YearChart, FullScaleBarsSpanTheirPanels) {
  year_data d;
  d.hits[0] = 700;
  d.sites[0] = 9;
  d.kbytes[0] = 12.5;
  image_ptr im = draw(d);
  ASSERT_TRUE(im);
  gdImagePtr p = im.get();
  // Hits: columns 27..41, rows 29..232, black outline around green.
  for (int y : {29, 232}) EXPECT_EQ(at(p, 34, y), black) << y;
  EXPECT_EQ(at(p, 34, 28), grey);
  EXPECT_EQ(at(p, 34, 30), green);
  EXPECT_EQ(at(p, 27, 100), black);
  EXPECT_EQ(at(p, 41, 100), black);
  EXPECT_EQ(at(p, 26, 100), grey);
  EXPECT_EQ(at(p, 42, 100), grey);
  // Sites: columns 311..321, rows 29..127; kilobytes: rows 134..232.
  EXPECT_EQ(at(p, 316, 29), black);
  EXPECT_EQ(at(p, 316, 28), grey);
  EXPECT_EQ(at(p, 316, 80), orange);
  EXPECT_EQ(at(p, 321, 80), black);
  EXPECT_EQ(at(p, 322, 80), grey);
  EXPECT_EQ(at(p, 316, 133), grey);
  EXPECT_EQ(at(p, 316, 134), black);
  EXPECT_EQ(at(p, 316, 200), red);
  // Months without traffic draw nothing.
  EXPECT_EQ(at(p, 34 + 23, 200), grey);
  EXPECT_EQ(at(p, 316 + 15, 100), grey);
  EXPECT_EQ(at(p, 316 + 15, 200), grey);
}

TEST_F(YearChart, BarTopsUseSinglePrecisionRatios) {
  // 4/7 and 1/7 of the scale land on different rows in double precision or with
  // a float ratio scaled in double.
  year_data d;
  d.hits[0] = 7;
  d.hits[1] = 4;
  d.hits[2] = 1;
  d.kbytes[0] = 7;
  d.kbytes[1] = 1;
  image_ptr im = draw(d);
  ASSERT_TRUE(im);
  gdImagePtr p = im.get();
  const struct {
    int x, top;
  } bars[] = {{34, 29}, {34 + 23, 115}, {34 + 46, 203}, {316, 134}, {316 + 15, 218}};
  for (const auto& b : bars) {
    EXPECT_EQ(at(p, b.x, b.top - 1), grey) << b.x;
    EXPECT_EQ(at(p, b.x, b.top), black) << b.x;
  }
}

TEST_F(YearChart, FilesBarsOverlapHitsBars) {
  year_data d;
  d.hits[0] = 10;
  d.files[0] = 5;
  image_ptr im = draw(d);
  ASSERT_TRUE(im);
  gdImagePtr p = im.get();
  // Files bar: columns 32..46 from row 130 (232 - 0.5 * 203 = 130.5).
  EXPECT_EQ(at(p, 44, 129), grey);
  EXPECT_EQ(at(p, 44, 130), black);
  EXPECT_EQ(at(p, 44, 200), blue);
  EXPECT_EQ(at(p, 40, 200), blue);  // the hits bar's right edge is painted over
  EXPECT_EQ(at(p, 41, 100), black);
  EXPECT_EQ(at(p, 46, 200), black);
  EXPECT_EQ(at(p, 29, 200), green);
}

TEST_F(YearChart, MonthsStartAtFirstMonth) {
  year_data d;
  d.hits[6] = 3;  // July
  d.hits[0] = 3;  // January
  image_ptr im = draw(d, 7);
  ASSERT_TRUE(im);
  gdImagePtr p = im.get();
  EXPECT_EQ(at(p, 34, 100), green);            // slot 0: July
  EXPECT_EQ(at(p, 34 + 23 * 6, 100), green);   // slot 6: January
  EXPECT_EQ(at(p, 34 + 23 * 5, 100), grey);

  image_ptr expected = scratch(512, 256);
  for (int k = 0; k < 12; ++k)
    draw_text(expected.get(), gdFontGetSmall(), 28 + 23 * k, 238, month_abbrev[(6 + k) % 12], black);
  EXPECT_EQ(box_diff(p, expected.get(), 22, 237, 300, 250), 0);
}

TEST_F(YearChart, EmptyYearShowsScalesOfOne) {
  year_data d;
  image_ptr im = draw(d);
  ASSERT_TRUE(im);
  image_ptr expected = scratch(512, 256);
  scale_text(expected.get(), 8, 26, "1");
  scale_text(expected.get(), 493, 26, "1");
  scale_text(expected.get(), 493, 130, "1");
  EXPECT_EQ(box_diff(im.get(), expected.get(), 6, 20, 18, 40), 0);
  EXPECT_EQ(box_diff(im.get(), expected.get(), 492, 20, 505, 40), 0);
  EXPECT_EQ(box_diff(im.get(), expected.get(), 492, 124, 505, 144), 0);
  EXPECT_EQ(count_colour(im.get(), black, 6, 20, 18, 40), count_colour(expected.get(), black, 6, 20, 18, 40));
  EXPECT_GT(count_colour(expected.get(), black, 6, 20, 18, 40), 0);
}

TEST_F(YearChart, ScaleNumbersShowTheMaxima) {
  year_data d;
  d.hits[3] = 1200;
  d.files[5] = 34567;
  d.sites[1] = 42;
  d.kbytes[2] = 1234.7;  // printed "%.0f": rounded
  image_ptr im = draw(d);
  ASSERT_TRUE(im);
  image_ptr expected = scratch(512, 256);
  scale_text(expected.get(), 8, 26, "34567");
  scale_text(expected.get(), 493, 26, "42");
  scale_text(expected.get(), 493, 130, "1235");
  EXPECT_EQ(box_diff(im.get(), expected.get(), 6, 20, 18, 60), 0);
  EXPECT_EQ(box_diff(im.get(), expected.get(), 492, 20, 505, 50), 0);
  EXPECT_EQ(box_diff(im.get(), expected.get(), 492, 124, 505, 160), 0);
}

// Counts beyond 32 bits keep their scales: the bars at full height, the numbers whole.
TEST_F(YearChart, ScalesBeyondThirtyTwoBits) {
  year_data d;
  d.hits[3] = 8589934592u;   // 2^33
  d.files[3] = 4294967296u;  // half of it
  d.sites[1] = 4294967297u;
  image_ptr im = draw(d);
  ASSERT_TRUE(im);
  image_ptr expected = scratch(512, 256);
  scale_text(expected.get(), 8, 26, "8589934592");
  scale_text(expected.get(), 493, 26, "4294967297");
  EXPECT_EQ(box_diff(im.get(), expected.get(), 6, 20, 18, 100), 0);
  EXPECT_EQ(box_diff(im.get(), expected.get(), 492, 20, 505, 100), 0);
  gdImagePtr p = im.get();
  EXPECT_EQ(at(p, 27 + 23 * 3 + 2, 30), green);   // April's hits: the whole panel
  EXPECT_EQ(at(p, 27 + 23 * 3 + 2, 140), green);  // above the files bar, which is half as tall
  EXPECT_EQ(at(p, 311 + 15 + 3, 31), orange);     // February's sites: the whole panel
}

TEST_F(YearChart, UndefinedKilobytesDoNotHideTheMaximum) {
  // A damaged history line can hold "nan"; in the first slot it must not become the
  // scale, or the other months' ratios exceed 1 and their bar tops leave the int range.
  year_data d;
  d.kbytes[0] = std::nan("");
  d.kbytes[1] = 500;
  d.kbytes[2] = 250;
  image_ptr im = draw(d);
  ASSERT_TRUE(im);
  gdImagePtr p = im.get();
  image_ptr expected = scratch(512, 256);
  scale_text(expected.get(), 493, 130, "500");
  EXPECT_EQ(box_diff(p, expected.get(), 492, 124, 505, 160), 0);
  EXPECT_EQ(at(p, 316, 200), grey);        // January: no bar
  EXPECT_EQ(at(p, 316 + 15, 133), grey);   // February: full scale, from row 134
  EXPECT_EQ(at(p, 316 + 15, 134), black);
  EXPECT_EQ(at(p, 316 + 30, 182), grey);   // March: half scale, from row 183
  EXPECT_EQ(at(p, 316 + 30, 183), black);
}

TEST_F(YearChart, LegendIsCentredAt400) {
  year_data d;
  image_ptr im = draw(d);
  ASSERT_TRUE(im);
  expect_legend_at(im.get(), 334);
}

// Every chart skips a file it cannot open, writes nothing else and returns 0.
TEST_F(ChartDir, UnwritableFileIsSkipped) {
  const uint64_t zeros[31] = {};
  const double no_bytes[31] = {};
  const uint64_t counts[10] = {5};
  const char* const names[10] = {"Germany"};
  EXPECT_EQ(year_chart("missing/usage.gif", "t", 1, zeros, zeros, zeros, no_bytes), 0);
  EXPECT_EQ(daily_chart("missing/daily_usage_0699.gif", "t", 6, 1999, zeros, zeros, zeros, no_bytes), 0);
  EXPECT_EQ(hourly_chart("missing/hourly_usage_0699.gif", "t", zeros, zeros), 0);
  EXPECT_EQ(country_pie_chart("missing/ctry_usage_0699.gif", "t", 5, counts, names), 0);
  EXPECT_EQ(files_in_dir(), 0u);
}

}  // namespace
