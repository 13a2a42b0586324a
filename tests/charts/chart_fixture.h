// Test support for the charts: each test runs in its own temporary directory,
// reads the written GIF back with gd and compares pixels or scratch renderings.
#pragma once
#include <gd.h>
#include <gdfonts.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "charts/canvas.h"
#include "base/temp_dir.h"
#include "lang/catalogue.h"

namespace chart_test {

struct rgb {
  int r, g, b;
};
inline bool operator==(const rgb& a, const rgb& b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

// The standard eight colours, then the six pie colours, in palette order.
constexpr rgb palette[14] = {
    {192, 192, 192}, {128, 128, 128}, {0, 0, 0},     {255, 255, 255}, {0, 128, 92},
    {255, 128, 0},   {0, 0, 255},     {255, 0, 0},   {0, 255, 255},   {255, 255, 0},
    {128, 0, 128},   {128, 255, 192}, {255, 0, 255}, {255, 196, 128},
};

class ChartDir : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = std::filesystem::current_path();
    dir_ = test_support::make_temp_dir("charts_test_");
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    std::filesystem::current_path(saved_);
    std::filesystem::remove_all(dir_);
  }

  // The written chart, or null when the file is missing or unreadable.
  static charts::image_ptr load(const char* name) {
    FILE* file = std::fopen(name, "rb");
    if (!file) return nullptr;
    charts::image_ptr image(gdImageCreateFromGif(file));
    std::fclose(file);
    return image;
  }

  static std::vector<unsigned char> bytes_of(const char* name) {
    std::vector<unsigned char> bytes;
    FILE* file = std::fopen(name, "rb");
    if (!file) return bytes;
    int c;
    while ((c = std::fgetc(file)) != EOF) bytes.push_back(static_cast<unsigned char>(c));
    std::fclose(file);
    return bytes;
  }

  size_t files_in_dir() const {
    size_t n = 0;
    for (auto it = std::filesystem::recursive_directory_iterator(dir_);
         it != std::filesystem::recursive_directory_iterator(); ++it)
      ++n;
    return n;
  }

  std::filesystem::path saved_, dir_;
};

// Checks the GIF signature and that the global colour table holds exactly the
// first `colours` palette entries (sized up to a power of two).
inline void expect_gif_palette(const std::vector<unsigned char>& gif, int colours) {
  ASSERT_GE(gif.size(), 13u + 3u * colours);
  EXPECT_EQ(std::string(gif.begin(), gif.begin() + 6), "GIF87a");
  ASSERT_TRUE(gif[10] & 0x80) << "no global colour table";
  const int table_size = 2 << (gif[10] & 7);
  EXPECT_GE(table_size, colours);
  EXPECT_LT(table_size / 2, colours) << "colour table larger than the palette needs";
  for (int i = 0; i < colours; ++i) {
    const rgb got{gif[13 + 3 * i], gif[14 + 3 * i], gif[15 + 3 * i]};
    EXPECT_TRUE(got == palette[i]) << "palette index " << i;
  }
}

inline int at(gdImagePtr im, int x, int y) { return gdImageGetPixel(im, x, y); }

// A grey image of the given size with the standard palette, for rendering the
// expected text with gd itself.
inline charts::image_ptr scratch(int width, int height) {
  charts::image_ptr im(gdImageCreate(width, height));
  for (int i = 0; i < 8; ++i) gdImageColorAllocate(im.get(), palette[i].r, palette[i].g, palette[i].b);
  return im;
}

// Number of pixels in [x0, x1] x [y0, y1] whose palette index differs.
inline int box_diff(gdImagePtr a, gdImagePtr b, int x0, int y0, int x1, int y1) {
  int diff = 0;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) diff += at(a, x, y) != at(b, x, y);
  return diff;
}

inline int count_colour(gdImagePtr im, int colour, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) n += at(im, x, y) == colour;
  return n;
}

// Leftmost column in [x0, x1] with a non-background pixel in rows [y0, y1]; -1 if none.
inline int first_ink_column(gdImagePtr im, int x0, int y0, int x1, int y1) {
  for (int x = x0; x <= x1; ++x)
    for (int y = y0; y <= y1; ++y)
      if (at(im, x, y) != charts::grey) return x;
  return -1;
}

// Draws text upwards in black small font the way a scale number should look
// with its top end at `top`.
inline void scale_text(gdImagePtr im, int x, int top, const char* text) {
  const int n = static_cast<int>(std::string(text).size());
  gdImageStringUp(im, gdFontGetSmall(), x, top + 6 * n,
                  reinterpret_cast<unsigned char*>(const_cast<char*>(text)), charts::black);
}

// The year chart's legend row must match the edition's four words rendered from
// `start` with one blank between them.
inline void expect_legend_at(gdImagePtr chart, int start) {
  charts::image_ptr expected = scratch(512, 256);
  gdFontPtr font = gdFontGetSmall();
  const char* const words[4] = {msg_hits, msg_files, msg_sites, msg_kbytes};
  const int colours[4] = {charts::green, charts::blue, charts::orange, charts::red};
  int x = start;
  for (int i = 0; i < 4; ++i) {
    charts::draw_text(expected.get(), font, x, 238, words[i], colours[i]);
    x += 6 * (static_cast<int>(std::string(words[i]).size()) + 1);
  }
  EXPECT_EQ(box_diff(chart, expected.get(), 300, 237, 505, 250), 0);
  const int ink = first_ink_column(expected.get(), 300, 237, 505, 250);
  EXPECT_GE(ink, start);
  EXPECT_LE(ink, start + 2);
  EXPECT_EQ(first_ink_column(chart, 300, 237, 505, 250), ink);
}

}  // namespace chart_test
