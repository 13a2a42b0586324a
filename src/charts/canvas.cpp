// The common chart canvas (palette, bevel and frame, bars, scale numbers, GIF
// output) and the twelve-month year chart of the index page. Charts keep no state
// between calls; the image is always destroyed before a chart returns.
#include "charts/canvas.h"

#include <gdfontmb.h>
#include <gdfonts.h>

#include <cstdio>
#include <cstring>

#include "base/atomic_file.h"
#include "charts/charts.h"
#include "lang/catalogue.h"
#include "lang/codes.h"

namespace charts {

namespace {

struct rgb {
  int r, g, b;
};

// Allocated in this order, so that colour k gets palette index k.
constexpr rgb palette[8] = {
    {192, 192, 192},  // grey (background)
    {128, 128, 128},  // dark grey
    {0, 0, 0},        // black
    {255, 255, 255},  // white
    {0, 128, 92},     // green
    {255, 128, 0},    // orange
    {0, 0, 255},      // blue
    {255, 0, 0},      // red
};

unsigned char* glyphs(const char* text) {
  // gd takes the text as non-const unsigned bytes but only reads it.
  return reinterpret_cast<unsigned char*>(const_cast<char*>(text));
}

}  // namespace

image_ptr chart_canvas(const char* title, int width, int height) {
  image_ptr image(gdImageCreate(width, height));
  if (!image) return image;
  gdImagePtr im = image.get();
  for (const rgb& c : palette) gdImageColorAllocate(im, c.r, c.g, c.b);

  // Raised bevel: light on the top and left, dark on the bottom and right.
  for (int i = 0; i < 5; ++i) {
    gdImageLine(im, i, i, width - i, i, white);
    gdImageLine(im, i, i, i, height - i, white);
    gdImageLine(im, i, height - 1 - i, width - 1 - i, height - 1 - i, dark_grey);
    gdImageLine(im, width - 1 - i, i, width - 1 - i, height - 1 - i, dark_grey);
  }
  // Etched plot frame.
  gdImageRectangle(im, 20, 25, width - 21, height - 21, black);
  gdImageRectangle(im, 19, 24, width - 22, height - 22, white);
  gdImageRectangle(im, 0, 0, width - 1, height - 1, black);
  draw_text(im, gdFontGetMediumBold(), 20, 8, title, blue);
  return image;
}

void chart_bar(gdImagePtr image, int x, int top, int width, int bottom, int colour) {
  gdImageFilledRectangle(image, x, top, x + width, bottom, colour);
  gdImageRectangle(image, x, top, x + width, bottom, black);
}

void chart_scale_label(gdImagePtr image, int x, int top, const char* text) {
  const int n = static_cast<int>(std::strlen(text));
  gdImageStringUp(image, gdFontGetSmall(), x, top + 6 * n, glyphs(text), black);
}

uint64_t chart_count_scale(gdImagePtr image, const uint64_t* a, const uint64_t* b, int n,
                           int label_x, int label_top) {
  uint64_t most = 0;
  for (int i = 0; i < n; ++i) {
    if (a[i] > most) most = a[i];
    if (b != nullptr && b[i] > most) most = b[i];
  }
  if (most == 0) most = 1;
  char number[32];
  std::snprintf(number, sizeof number, "%llu", static_cast<unsigned long long>(most));
  chart_scale_label(image, label_x, label_top, number);
  return most;
}

void chart_count_bars(gdImagePtr image, const uint64_t* counts, const int* order, int n,
                      uint64_t scale, const bar_row& row, int colour) {
  const float s = static_cast<float>(scale);
  for (int i = 0; i < n; ++i) {
    const float r = static_cast<float>(counts[order != nullptr ? order[i] : i]) / s;
    if (r > 0)
      chart_bar(image, row.x0 + row.step * i, static_cast<int>(row.bottom - r * row.height),
                row.width, row.bottom, colour);
  }
}

void draw_text(gdImagePtr image, gdFontPtr font, int x, int y, const char* text, int colour) {
  gdImageString(image, font, x, y, glyphs(text), colour);
}

void write_chart(gdImagePtr image, const char* file_name) {
  atomic_file file;
  if (!atomic_open(file, file_name)) {
    output_failed(msg_file_open_error, file_name, file.error);
    return;
  }
  gdImageGif(image, file.stream);
  if (!atomic_commit(file, true)) output_failed(msg_write_error, file_name, file.error);
}

}  // namespace charts

using namespace charts;

int year_chart(const char* file_name, const char* title, int first_month,
               const uint64_t hits[12], const uint64_t files[12], const uint64_t sites[12],
               const double kbytes[12]) {
  image_ptr image = chart_canvas(title, 512, 256);
  if (!image) return 0;
  gdImagePtr im = image.get();
  gdFontPtr small = gdFontGetSmall();

  // Left panel | right panels, upper right | lower right.
  gdImageLine(im, 305, 25, 305, 233, black);
  gdImageLine(im, 304, 25, 304, 233, white);
  gdImageLine(im, 305, 130, 490, 130, black);
  gdImageLine(im, 305, 129, 490, 129, white);

  // Slot k shows month index month[k] (0-11), starting at first_month.
  int month[12];
  const int first = ((first_month - 1) % 12 + 12) % 12;
  for (int k = 0; k < 12; ++k) month[k] = (first + k) % 12;

  for (int k = 0; k < 12; ++k) draw_text(im, small, 28 + 23 * k, 238, month_abbrev[month[k]], black);

  const uint64_t max_hits = chart_count_scale(im, hits, files, 12, 8, 26);
  char number[320];

  // Legend, centred around x = 400.
  const int hits_len = static_cast<int>(std::strlen(msg_hits));
  const int files_len = static_cast<int>(std::strlen(msg_files));
  const int sites_len = static_cast<int>(std::strlen(msg_sites));
  const int legend_len = hits_len + files_len + sites_len + static_cast<int>(std::strlen(msg_kbytes)) + 3;
  int x = 400 - 6 * (legend_len / 2);
  draw_text(im, small, x, 238, msg_hits, green);
  x += 6 * (hits_len + 1);
  draw_text(im, small, x, 238, msg_files, blue);
  x += 6 * (files_len + 1);
  draw_text(im, small, x, 238, msg_sites, orange);
  x += 6 * (sites_len + 1);
  draw_text(im, small, x, 238, msg_kbytes, red);

  chart_count_bars(im, hits, month, 12, max_hits, {27, 23, 14, 232, 203}, green);
  chart_count_bars(im, files, month, 12, max_hits, {32, 23, 14, 232, 203}, blue);

  const uint64_t max_sites = chart_count_scale(im, sites, nullptr, 12, 493, 26);
  chart_count_bars(im, sites, month, 12, max_sites, {311, 15, 10, 127, 98}, orange);

  // The largest value above 0, else 1. Starting from 0 keeps an undefined value (a
  // damaged history line can hold "nan") from standing in for the maximum: the
  // ratios below then stay at most 1 and every bar top fits an int.
  double max_kbytes = 0;
  for (int i = 0; i < 12; ++i)
    if (kbytes[i] > max_kbytes) max_kbytes = kbytes[i];
  if (!(max_kbytes > 0)) max_kbytes = 1.0;
  std::snprintf(number, sizeof number, "%.0f", max_kbytes);
  chart_scale_label(im, 493, 130, number);
  for (int k = 0; k < 12; ++k) {
    const float r = static_cast<float>(kbytes[month[k]] / max_kbytes);
    if (r > 0) chart_bar(im, 311 + 15 * k, static_cast<int>(232 - r * 98), 10, 232, red);
  }

  write_chart(im, file_name);
  return 0;
}
