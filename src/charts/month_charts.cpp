// The charts of a monthly page: hits, files, sites and kilobytes per day, and hits
// and files per hour, on the common canvas; plus the weekday arithmetic that
// colours weekend day labels. No state survives a chart call.
#include <gdfonts.h>

#include <cstdio>

#include "charts/canvas.h"
#include "charts/charts.h"

using namespace charts;

const char* const number_labels[32] = {
    " 0", " 1", " 2", " 3", " 4", " 5", " 6", " 7", " 8", " 9", "10",
    "11", "12", "13", "14", "15", "16", "17", "18", "19", "20", "21",
    "22", "23", "24", "25", "26", "27", "28", "29", "30", "31",
};

int64_t day_number(int day, int month, int year) {
  // Days before each month in a common year.
  static constexpr int days_before[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  if (month < 1 || month > 12) month = 1;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  const int correction = (leap && month <= 2) ? 4 : 5;
  const int64_t y = year;
  return 365 * y + (y + 4) / 4 - y / 100 + y / 400 + days_before[month - 1] + day + correction;
}

int daily_chart(const char* file_name, const char* title, int month, int year,
                const uint64_t hits[31], const uint64_t files[31], const uint64_t sites[31],
                const double bytes[31]) {
  const int first_weekday = static_cast<int>(day_number(1, month, year) % 7);
  image_ptr image = chart_canvas(title, 512, 400);
  if (!image) return 0;
  gdImagePtr im = image.get();

  gdImageLine(im, 21, 180, 490, 180, black);
  gdImageLine(im, 21, 179, 490, 179, white);
  gdImageLine(im, 21, 280, 490, 280, black);
  gdImageLine(im, 21, 279, 490, 279, white);

  // All 31 labels, Saturdays and Sundays in green, whatever the month's length.
  for (int d = 1; d <= 31; ++d) {
    const int weekday = (first_weekday + d - 1) % 7;
    const int colour = (weekday == 0 || weekday == 6) ? green : black;
    draw_text(im, gdFontGetSmall(), 25 + 15 * (d - 1), 382, number_labels[d], colour);
  }

  char number[320];

  // Upper panel: hits and files share one scale.
  const uint64_t max_hits = chart_count_scale(im, hits, files, 31, 8, 26);
  chart_count_bars(im, hits, nullptr, 31, max_hits, {26, 15, 7, 176, 147}, green);
  chart_count_bars(im, files, nullptr, 31, max_hits, {29, 15, 7, 176, 147}, blue);

  // Middle panel: distinct sites.
  const uint64_t max_sites = chart_count_scale(im, sites, nullptr, 31, 8, 180);
  chart_count_bars(im, sites, nullptr, 31, max_sites, {26, 15, 10, 276, 92}, orange);

  // Lower panel: bytes, scaled in bytes but labelled in kilobytes.
  double max_bytes = bytes[0];
  for (int d = 1; d < 31; ++d)
    if (bytes[d] > max_bytes) max_bytes = bytes[d];
  if (!(max_bytes > 0)) max_bytes = 1.0;
  std::snprintf(number, sizeof number, "%.0f", max_bytes * 0.0009765625);
  chart_scale_label(im, 8, 280, number);
  for (int d = 0; d < 31; ++d) {
    const float r = static_cast<float>(bytes[d] / max_bytes);
    if (r > 0) chart_bar(im, 26 + 15 * d, static_cast<int>(375 - r * 91), 10, 375, red);
  }

  write_chart(im, file_name);
  return 0;
}

int hourly_chart(const char* file_name, const char* title, const uint64_t hits[24],
                 const uint64_t files[24]) {
  image_ptr image = chart_canvas(title, 512, 256);
  if (!image) return 0;
  gdImagePtr im = image.get();

  for (int h = 0; h < 24; ++h)
    draw_text(im, gdFontGetSmall(), 33 + 19 * h, 238, number_labels[h], black);

  const uint64_t max_hits = chart_count_scale(im, hits, files, 24, 8, 26);
  chart_count_bars(im, hits, nullptr, 24, max_hits, {30, 19, 11, 232, 203}, green);
  chart_count_bars(im, files, nullptr, 24, max_hits, {34, 19, 11, 232, 203}, blue);

  write_chart(im, file_name);
  return 0;
}
