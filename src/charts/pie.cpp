// The country pie chart: up to ten slices for the leading countries and a white
// rest slice, each labelled with its name and rounded percentage at the right.
// Slice colours are palette indices used directly, so allocation order matters.
#include <gdfontmb.h>

#include <cmath>
#include <string>

#include "charts/canvas.h"
#include "charts/charts.h"
#include "lang/catalogue.h"

using namespace charts;

namespace {

struct rgb {
  int r, g, b;
};

// Slice colours of entries 4 to 9, allocated after the standard eight so that
// they receive palette indices 8 to 13.
constexpr rgb extra_colours[6] = {
    {0, 255, 255}, {255, 255, 0}, {128, 0, 128}, {128, 255, 192}, {255, 0, 255}, {255, 196, 128},
};

// "name (p%)"
std::string slice_label(const char* name, int percent) {
  std::string label(name);
  label += " (";
  label += std::to_string(percent);
  label += "%)";
  return label;
}

// Right-aligned at x = 480 over a black shadow one pixel down and right.
void draw_label(gdImagePtr im, int y, const std::string& label, int colour) {
  gdFontPtr font = gdFontGetMediumBold();
  const int n = static_cast<int>(label.size());
  draw_text(im, font, 481 - 7 * n, y + 1, label.c_str(), black);
  draw_text(im, font, 480 - 7 * n, y, label.c_str(), colour);
}

}  // namespace

const pie_point_set& pie_points(float from, float to) {
  static pie_point_set points;
  const double edge = to * 2 * M_PI;
  points.edge_x = static_cast<int>(156 + 119 * std::cos(edge));
  points.edge_y = static_cast<int>(150 + 99 * std::sin(edge));
  const float middle = (from + to) / 2;
  const double seed = middle * 2 * M_PI;
  points.seed_x = static_cast<int>(156 + 80 * std::cos(seed));
  points.seed_y = static_cast<int>(150 + 66 * std::sin(seed));
  return points;
}

int country_pie_chart(const char* file_name, const char* title, uint64_t total,
                      const uint64_t counts[10], const char* const names[10]) {
  image_ptr image = chart_canvas(title, 512, 300);
  if (!image) return 0;
  gdImagePtr im = image.get();
  for (const rgb& c : extra_colours) gdImageColorAllocate(im, c.r, c.g, c.b);

  // The ellipse, the lower edge of the rim, and the rim painted black.
  gdImageArc(im, 156, 150, 240, 200, 0, 360, black);
  gdImageArc(im, 156, 160, 238, 198, 2, 178, black);
  gdImageFillToBorder(im, 156, 251, black, black);

  const pie_point_set& first = pie_points(0, 0);
  gdImageLine(im, 156, 150, first.edge_x, first.edge_y, black);

  int drawn = 0;  // whole percent of the pie already covered
  int y = 47;
  int colour = green;
  for (int k = 0; k < 10; ++k, ++colour) {
    if (counts[k] == 0 || drawn >= 100) continue;
    if (total == 0) break;  // no share can be computed; everything is rest
    // A slice is at most the whole pie. Counts above the month's total (restored
    // from a damaged state file) would otherwise give a share beyond the range of an
    // int.
    const double share = (counts[k] / static_cast<double>(total) + 0.005) * 100;
    const int percent = static_cast<int>(share < 100 ? share : 100);
    if (percent < 1) break;
    const float from = drawn / 100.0f;
    float to;
    if (drawn + percent >= 100) {
      to = 1;
      drawn = 100;
    } else {
      to = (drawn + percent) / 100.0f;
      drawn += percent;
    }
    const pie_point_set& points = pie_points(from, to);
    gdImageLine(im, 156, 150, points.edge_x, points.edge_y, black);
    gdImageFillToBorder(im, points.seed_x, points.seed_y, black, colour);
    draw_label(im, y, slice_label(names[k], percent), colour);
    y += 20;
  }

  // The rest closes on the first radius, so it needs no line of its own.
  if (drawn < 100) {
    const pie_point_set& points = pie_points(drawn / 100.0f, 1);
    gdImageFillToBorder(im, points.seed_x, points.seed_y, black, white);
    draw_label(im, y, slice_label(msg_other, 100 - drawn), white);
  }

  write_chart(im, file_name);
  return 0;
}
