// Country pie chart: slice geometry, colours by list position, labels and the rest.
#include <gdfontmb.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "charts/chart_fixture.h"
#include "charts/charts.h"
#include "lang/catalogue.h"

using namespace chart_test;
using namespace charts;

namespace {

TEST(PiePoints, EdgeAndSeedAreTruncatedTowardZero) {
  const struct {
    float from, to;
    int edge_x, edge_y, seed_x, seed_y;
  } cases[] = {
      {0, 0, 275, 150, 236, 150},
      {0, 0.5f, 37, 150, 156, 216},
      // cos(3/2 pi) is a hair below zero: 155.99... truncates to 155.
      {0.25f, 0.75f, 155, 51, 76, 150},
      // sin(2 pi) is a hair below zero as well.
      {0.9f, 1, 275, 149, 232, 129},
  };
  for (const auto& c : cases) {
    const pie_point_set& p = pie_points(c.from, c.to);
    EXPECT_EQ(p.edge_x, c.edge_x) << c.from << ".." << c.to;
    EXPECT_EQ(p.edge_y, c.edge_y) << c.from << ".." << c.to;
    EXPECT_EQ(p.seed_x, c.seed_x) << c.from << ".." << c.to;
    EXPECT_EQ(p.seed_y, c.seed_y) << c.from << ".." << c.to;
  }
}

// A point at `degrees` (clockwise from 3 o'clock) and `radius` from the centre.
int pie_pixel(gdImagePtr im, double degrees, double radius) {
  const double a = degrees * M_PI / 180;
  return at(im, static_cast<int>(156 + radius * std::cos(a)), static_cast<int>(150 + radius * 0.83 * std::sin(a)));
}

// Renders the expected right-aligned labels (black shadow, then colour) and
// compares the label column.
void expect_labels(gdImagePtr chart, const std::vector<std::pair<std::string, int>>& labels) {
  image_ptr expected = scratch(512, 300);
  gdFontPtr font = gdFontGetMediumBold();
  int y = 47;
  for (const auto& [text, colour] : labels) {
    const int n = static_cast<int>(text.size());
    draw_text(expected.get(), font, 481 - 7 * n, y + 1, text.c_str(), black);
    draw_text(expected.get(), font, 480 - 7 * n, y, text.c_str(), colour);
    y += 20;
  }
  EXPECT_EQ(box_diff(chart, expected.get(), 280, 30, 489, 270), 0);
}

class PieChart : public ChartDir {
 protected:
  image_ptr draw(uint64_t total, std::vector<uint64_t> shown, std::vector<const char*> shown_names) {
    uint64_t counts[10] = {};
    const char* names[10] = {};
    for (size_t i = 0; i < shown.size(); ++i) {
      counts[i] = shown[i];
      names[i] = shown_names[i];
    }
    EXPECT_EQ(country_pie_chart("ctry_usage_0699.gif", "Usage by country for June 1999", total,
                                counts, names),
              0);
    return load("ctry_usage_0699.gif");
  }
};

TEST_F(PieChart, SlicesLabelsAndRest) {
  image_ptr im = draw(100, {60, 30}, {"Germany", "France"});
  expect_gif_palette(bytes_of("ctry_usage_0699.gif"), 14);
  ASSERT_TRUE(im);
  gdImagePtr p = im.get();
  EXPECT_EQ(gdImageSX(p), 512);
  EXPECT_EQ(gdImageSY(p), 300);

  // Seeds of the three slices: 0..60 %, 60..90 %, 90..100 %.
  EXPECT_EQ(at(p, 131, 212), green);
  EXPECT_EQ(at(p, 155, 84), orange);
  EXPECT_EQ(at(p, 232, 129), white);
  // The slices cover 216 and 108 degrees.
  for (double deg : {10.0, 100.0, 205.0}) EXPECT_EQ(pie_pixel(p, deg, 70), green) << deg;
  for (double deg : {225.0, 270.0, 315.0}) EXPECT_EQ(pie_pixel(p, deg, 70), orange) << deg;
  for (double deg : {330.0, 350.0}) EXPECT_EQ(pie_pixel(p, deg, 70), white) << deg;
  // Radii, outline and the black rim below the ellipse.
  EXPECT_EQ(at(p, 156, 150), black);
  EXPECT_EQ(at(p, 220, 150), black);
  EXPECT_EQ(at(p, 156, 255), black);
  EXPECT_EQ(at(p, 60, 240), grey);

  expect_labels(p, {{"Germany (60%)", green}, {"France (30%)", orange},
                    {std::string(msg_other) + " (10%)", white}});
}

TEST_F(PieChart, OneCountryFillsTheWholePie) {
  image_ptr im = draw(5, {5}, {"Norway"});
  ASSERT_TRUE(im);
  gdImagePtr p = im.get();
  for (double deg = 5; deg < 360; deg += 30) {
    EXPECT_EQ(pie_pixel(p, deg, 40), green) << deg;
    EXPECT_EQ(pie_pixel(p, deg, 110), green) << deg;
  }
  EXPECT_EQ(at(p, 250, 146), green);
  EXPECT_EQ(at(p, 250, 153), green);
  // No rest slice and no white label.
  EXPECT_EQ(count_colour(p, white, 30, 50, 280, 260), 0);
  EXPECT_EQ(count_colour(p, white, 280, 30, 489, 270), 0);
  expect_labels(p, {{"Norway (100%)", green}});
}

TEST_F(PieChart, CountAboveTheTotalFillsThePie) {
  // A damaged state file can restore sites with far more hits than the month's
  // total; the share is then the whole pie, not a number beyond an int.
  image_ptr im = draw(1, {4000000000u}, {"Norway"});
  ASSERT_TRUE(im);
  gdImagePtr p = im.get();
  for (double deg = 5; deg < 360; deg += 45) EXPECT_EQ(pie_pixel(p, deg, 70), green) << deg;
  expect_labels(p, {{"Norway (100%)", green}});
}

TEST_F(PieChart, ExactSharesLeaveNoRest) {
  image_ptr im = draw(100, {33, 33, 34}, {"A", "B", "C"});
  ASSERT_TRUE(im);
  gdImagePtr p = im.get();
  EXPECT_EQ(pie_pixel(p, 60, 70), green);
  EXPECT_EQ(pie_pixel(p, 180, 70), orange);
  EXPECT_EQ(pie_pixel(p, 300, 70), blue);
  EXPECT_EQ(count_colour(p, white, 30, 50, 280, 260), 0);
  expect_labels(p, {{"A (33%)", green}, {"B (33%)", orange}, {"C (34%)", blue}});
}

// Shares are rounded half up to whole percent; when the rounded shares reach 100 the
// last slice closes the pie and no rest is drawn.
TEST_F(PieChart, RoundedSharesAtTheEdges) {
  const struct {
    const char* what;
    uint64_t total;
    std::vector<uint64_t> counts;
    std::vector<std::pair<std::string, int>> labels;
    bool rest;
  } cases[] = {
      {"2 and 1 of 3", 3, {2, 1}, {{"A (67%)", green}, {"B (33%)", orange}}, false},
      {"2 of 3 alone", 3, {2}, {{"A (67%)", green}, {std::string(msg_other) + " (33%)", white}},
       true},
      {"5 and 3 of 8, 101 % rounded", 8, {5, 3}, {{"A (63%)", green}, {"B (38%)", orange}}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    image_ptr im = draw(c.total, c.counts, {"A", "B"});
    ASSERT_TRUE(im);
    gdImagePtr p = im.get();
    EXPECT_EQ(pie_pixel(p, 60, 70), green);
    if (c.rest) {
      EXPECT_EQ(pie_pixel(p, 300, 70), white);
    } else {
      EXPECT_EQ(pie_pixel(p, 300, 70), orange);
      EXPECT_EQ(count_colour(p, white, 30, 50, 280, 260), 0);
    }
    expect_labels(p, c.labels);
  }
}

TEST_F(PieChart, ShareBelowOnePercentEndsTheSlices) {
  // 5 %, then 0.4 % (rounds to 0): the loop stops there, so the 40 % country
  // after it is not drawn either and everything else is rest.
  image_ptr im = draw(1000, {50, 4, 400}, {"A", "B", "C"});
  ASSERT_TRUE(im);
  gdImagePtr p = im.get();
  EXPECT_EQ(pie_pixel(p, 9, 70), green);
  EXPECT_EQ(pie_pixel(p, 100, 70), white);
  EXPECT_EQ(pie_pixel(p, 300, 70), white);
  EXPECT_EQ(count_colour(p, blue, 6, 30, 505, 293), 0);
  EXPECT_EQ(count_colour(p, orange, 6, 30, 505, 293), 0);
  expect_labels(p, {{"A (5%)", green}, {std::string(msg_other) + " (95%)", white}});
}

TEST_F(PieChart, SkippedEntriesStillUseTheirColour) {
  // Entry 1 has no hits: entry 2 keeps palette index 6 (blue), and its label
  // takes the next free line.
  image_ptr im = draw(10, {5, 0, 5}, {"A", "B", "C"});
  ASSERT_TRUE(im);
  gdImagePtr p = im.get();
  EXPECT_EQ(pie_pixel(p, 90, 70), green);
  EXPECT_EQ(pie_pixel(p, 270, 70), blue);
  expect_labels(p, {{"A (50%)", green}, {"C (50%)", blue}});
}

TEST_F(PieChart, NoHitsGiveOneWhiteRest) {
  image_ptr im = draw(0, {}, {});
  ASSERT_TRUE(im);
  gdImagePtr p = im.get();
  for (double deg = 5; deg < 360; deg += 45) EXPECT_EQ(pie_pixel(p, deg, 70), white) << deg;
  expect_labels(p, {{std::string(msg_other) + " (100%)", white}});
}

}  // namespace
