// Daily and hourly charts and the weekday arithmetic behind the day labels.
#include "charts/chart_fixture.h"
#include "charts/charts.h"

using namespace chart_test;
using namespace charts;

namespace {

TEST(DayNumber, MatchesTheCalendar) {
  // Walk every day from Thursday 1 January 1970 to the end of 2100 (a century
  // year that is not a leap year) and compare with a running weekday.
  const int month_days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int weekday = 4;
  for (int year = 1970; year <= 2100; ++year) {
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    for (int month = 1; month <= 12; ++month) {
      const int days = month_days[month - 1] + (month == 2 && leap);
      for (int day = 1; day <= days; ++day) {
        ASSERT_EQ(day_number(day, month, year) % 7, weekday) << day << "." << month << "." << year;
        weekday = (weekday + 1) % 7;
      }
    }
  }
  EXPECT_EQ(day_number(1, 6, 1999) % 7, 2);
  EXPECT_EQ(day_number(1, 3, 1900) % 7, 4);
}

TEST(DayNumber, FarYearsKeepThe400YearCycle) {
  // The year of a log line is not checked, so any int reaches the daily chart. The
  // calendar repeats every 400 years (146097 days, a whole number of weeks), so a far
  // year has the weekdays of its counterpart near 2000.
  for (int year : {150518110, 2000002000, 2147483599}) {
    const int near = 2000 + year % 400;
    for (int month : {1, 2, 3, 12})
      EXPECT_EQ(day_number(1, month, year) % 7, day_number(1, month, near) % 7)
          << month << "." << year;
  }
}

TEST(NumberLabels, AreRightAlignedInTwoCharacters) {
  EXPECT_STREQ(number_labels[0], " 0");
  EXPECT_STREQ(number_labels[9], " 9");
  EXPECT_STREQ(number_labels[10], "10");
  EXPECT_STREQ(number_labels[31], "31");
}

struct month_data {
  uint64_t hits[31] = {};
  uint64_t files[31] = {};
  uint64_t sites[31] = {};
  double bytes[31] = {};
};

class DailyChart : public ChartDir {
 protected:
  image_ptr draw(const month_data& d, int month = 6, int year = 1999) {
    EXPECT_EQ(daily_chart("daily_usage_0699.gif", "Daily usage for June 1999", month, year, d.hits,
                          d.files, d.sites, d.bytes),
              0);
    return load("daily_usage_0699.gif");
  }
};

TEST_F(DailyChart, CanvasAndDividers) {
  month_data d;
  draw(d);
  expect_gif_palette(bytes_of("daily_usage_0699.gif"), 8);
  image_ptr im = load("daily_usage_0699.gif");
  ASSERT_TRUE(im);
  gdImagePtr p = im.get();
  EXPECT_EQ(gdImageSX(p), 512);
  EXPECT_EQ(gdImageSY(p), 400);
  EXPECT_EQ(at(p, 509, 397), dark_grey);
  EXPECT_EQ(at(p, 491, 379), black);
  for (int x : {21, 250, 490}) {
    EXPECT_EQ(at(p, x, 180), black);
    EXPECT_EQ(at(p, x, 179), white);
    EXPECT_EQ(at(p, x, 280), black);
    EXPECT_EQ(at(p, x, 279), white);
  }
}

TEST_F(DailyChart, FullScaleBarsSpanTheirPanels) {
  month_data d;
  d.hits[0] = 50;
  d.files[0] = 25;
  d.sites[0] = 3;
  d.bytes[0] = 4096;
  image_ptr im = draw(d);
  ASSERT_TRUE(im);
  gdImagePtr p = im.get();
  // Hits: columns 26..33, rows 29..176.
  EXPECT_EQ(at(p, 27, 28), grey);
  EXPECT_EQ(at(p, 27, 29), black);
  EXPECT_EQ(at(p, 27, 100), green);
  EXPECT_EQ(at(p, 27, 176), black);
  EXPECT_EQ(at(p, 26, 100), black);
  EXPECT_EQ(at(p, 33, 60), black);
  EXPECT_EQ(at(p, 34, 60), grey);
  EXPECT_EQ(at(p, 25, 100), grey);
  // Files: columns 29..36 from row 102 (176 - 0.5 * 147 = 102.5), drawn over hits.
  EXPECT_EQ(at(p, 31, 101), green);
  EXPECT_EQ(at(p, 31, 102), black);
  EXPECT_EQ(at(p, 33, 150), blue);
  EXPECT_EQ(at(p, 36, 150), black);
  EXPECT_EQ(at(p, 37, 150), grey);
  // Sites: columns 26..36, rows 184..276; kilobytes: rows 284..375.
  EXPECT_EQ(at(p, 30, 183), grey);
  EXPECT_EQ(at(p, 30, 184), black);
  EXPECT_EQ(at(p, 30, 230), orange);
  EXPECT_EQ(at(p, 36, 230), black);
  EXPECT_EQ(at(p, 30, 283), grey);
  EXPECT_EQ(at(p, 30, 284), black);
  EXPECT_EQ(at(p, 30, 330), red);
  EXPECT_EQ(at(p, 30, 375), black);
  // Day 2 has no traffic: no bars.
  for (int y : {150, 250, 350}) EXPECT_EQ(at(p, 45, y), grey) << y;
}

TEST_F(DailyChart, BarTopsUseSinglePrecisionRatios) {
  month_data d;
  d.hits[0] = 3;
  d.hits[1] = 1;
  d.bytes[0] = 7;
  d.bytes[1] = 1;
  image_ptr im = draw(d);
  ASSERT_TRUE(im);
  gdImagePtr p = im.get();
  const struct {
    int x, top;
  } bars[] = {{28, 29}, {43, 127}, {30, 284}, {45, 362}};
  for (const auto& b : bars) {
    EXPECT_EQ(at(p, b.x, b.top - 1), grey) << b.x << "," << b.top;
    EXPECT_EQ(at(p, b.x, b.top), black) << b.x << "," << b.top;
  }
}

TEST_F(DailyChart, EmptyMonthScalesReadOneOneZero) {
  month_data d;
  image_ptr im = draw(d);
  ASSERT_TRUE(im);
  image_ptr expected = scratch(512, 400);
  scale_text(expected.get(), 8, 26, "1");
  scale_text(expected.get(), 8, 180, "1");
  scale_text(expected.get(), 8, 280, "0");
  for (int top : {26, 180, 280}) {
    EXPECT_EQ(box_diff(im.get(), expected.get(), 6, top - 5, 18, top + 15), 0) << top;
    EXPECT_GT(count_colour(expected.get(), black, 6, top - 5, 18, top + 15), 0);
  }
  // No bars anywhere in the plot.
  EXPECT_EQ(count_colour(im.get(), black, 22, 27, 489, 177), 0);
  EXPECT_EQ(count_colour(im.get(), black, 22, 182, 489, 277), 0);
  EXPECT_EQ(count_colour(im.get(), black, 22, 282, 489, 377), 0);
}

TEST_F(DailyChart, KilobyteScaleShowsKilobytes) {
  month_data d;
  d.bytes[4] = 10 * 1024.0 + 700;  // 10.68 KB
  d.hits[9] = 123;
  d.sites[2] = 7;
  image_ptr im = draw(d);
  ASSERT_TRUE(im);
  image_ptr expected = scratch(512, 400);
  scale_text(expected.get(), 8, 26, "123");
  scale_text(expected.get(), 8, 180, "7");
  scale_text(expected.get(), 8, 280, "11");
  for (int top : {26, 180, 280})
    EXPECT_EQ(box_diff(im.get(), expected.get(), 6, top - 5, 18, top + 25), 0) << top;
}

// The kilobyte scale and bars follow the month's largest day wherever it lies; the
// first day, a seventh of it, reaches a seventh of the panel.
TEST_F(DailyChart, KilobyteScaleTakesTheLargestDay) {
  for (int largest : {2, 16, 31}) {
    SCOPED_TRACE(largest);
    month_data d;
    d.bytes[0] = 1024;
    d.bytes[largest - 1] = 7 * 1024.0;
    d.bytes[largest == 2 ? 2 : 1] = 3 * 1024.0;
    image_ptr im = draw(d, 7);
    ASSERT_TRUE(im);
    gdImagePtr p = im.get();
    image_ptr expected = scratch(512, 400);
    scale_text(expected.get(), 8, 280, "7");
    EXPECT_EQ(box_diff(p, expected.get(), 6, 275, 18, 305), 0);
    const int x = 30 + 15 * (largest - 1);
    EXPECT_EQ(at(p, x, 283), grey);
    EXPECT_EQ(at(p, x, 284), black);
    EXPECT_EQ(at(p, 30, 361), grey);
    EXPECT_EQ(at(p, 30, 362), black);
  }
}

// Label box of day d: 12 x 13 pixels at (25 + 15 (d - 1), 382).
int label_pixels(gdImagePtr p, int day, int colour) {
  const int x = 25 + 15 * (day - 1);
  return count_colour(p, colour, x, 382, x + 11, 394);
}

TEST_F(DailyChart, WeekendLabelsAreGreen) {
  month_data d;
  image_ptr im = draw(d, 1, 2000);  // 1 January 2000 was a Saturday
  ASSERT_TRUE(im);
  for (int day = 1; day <= 31; ++day) {
    const int weekday = (6 + day - 1) % 7;
    const bool weekend = weekday == 0 || weekday == 6;
    const int ink = label_pixels(im.get(), day, weekend ? green : black);
    EXPECT_GT(ink, 0) << "day " << day;
    EXPECT_EQ(label_pixels(im.get(), day, weekend ? black : green), 0) << "day " << day;
  }
}

TEST_F(DailyChart, FebruaryStillDrawsAllLabels) {
  month_data d;
  image_ptr im = draw(d, 2, 1999);
  ASSERT_TRUE(im);
  image_ptr expected = scratch(512, 400);
  // 1 February 1999 was a Monday: day 29 a Monday, 30 a Tuesday, 31 a Wednesday.
  for (int day = 29; day <= 31; ++day)
    draw_text(expected.get(), gdFontGetSmall(), 25 + 15 * (day - 1), 382, number_labels[day], black);
  EXPECT_EQ(box_diff(im.get(), expected.get(), 445, 382, 489, 394), 0);
}

class HourlyChart : public ChartDir {
 protected:
  image_ptr draw(const uint64_t hits[24], const uint64_t files[24]) {
    EXPECT_EQ(hourly_chart("hourly_usage_0699.gif", "Hourly usage for June 1999", hits, files), 0);
    return load("hourly_usage_0699.gif");
  }
};

TEST_F(HourlyChart, BarsLabelsAndScale) {
  uint64_t hits[24] = {};
  uint64_t files[24] = {};
  hits[23] = 40;
  files[23] = 10;
  files[0] = 40;
  image_ptr im = draw(hits, files);
  expect_gif_palette(bytes_of("hourly_usage_0699.gif"), 8);
  ASSERT_TRUE(im);
  gdImagePtr p = im.get();
  EXPECT_EQ(gdImageSY(p), 256);
  // Hour 23 hits: columns 467..478, rows 29..232; files: columns 471..482 from row 181.
  EXPECT_EQ(at(p, 468, 28), grey);
  EXPECT_EQ(at(p, 468, 29), black);
  EXPECT_EQ(at(p, 468, 100), green);
  EXPECT_EQ(at(p, 467, 100), black);
  EXPECT_EQ(at(p, 466, 100), grey);
  EXPECT_EQ(at(p, 475, 180), green);
  EXPECT_EQ(at(p, 475, 181), black);
  EXPECT_EQ(at(p, 478, 200), blue);
  EXPECT_EQ(at(p, 482, 200), black);
  EXPECT_EQ(at(p, 483, 200), grey);
  // Hour 0: only the files bar (columns 34..45), no hits bar at column 30..33.
  EXPECT_EQ(at(p, 40, 29), black);
  EXPECT_EQ(at(p, 40, 100), blue);
  EXPECT_EQ(at(p, 32, 100), grey);
  // Hours 1..22 are empty.
  EXPECT_EQ(count_colour(p, black, 50, 27, 460, 231), 0);

  image_ptr expected = scratch(512, 256);
  for (int h = 0; h < 24; ++h)
    draw_text(expected.get(), gdFontGetSmall(), 33 + 19 * h, 238, number_labels[h], black);
  scale_text(expected.get(), 8, 26, "40");
  EXPECT_EQ(box_diff(p, expected.get(), 22, 237, 489, 250), 0);
  EXPECT_EQ(box_diff(p, expected.get(), 6, 20, 18, 45), 0);
}

}  // namespace
