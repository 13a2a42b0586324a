// Drawing helpers shared by the chart files: the image handle, the standard
// palette, the framed canvas, bars, vertical scale numbers and writing the GIF.
// Every chart draws on one image that lives only inside its chart call.
#pragma once
#include <gd.h>

#include <memory>

namespace charts {

// Palette indices of the standard colours: gd hands out indices in allocation
// order, and chart_canvas allocates them in exactly this order.
constexpr int grey = 0;  // background: gd fills a new image with index 0
constexpr int dark_grey = 1;
constexpr int black = 2;
constexpr int white = 3;
constexpr int green = 4;
constexpr int orange = 5;
constexpr int blue = 6;
constexpr int red = 7;

struct image_deleter {
  void operator()(gdImagePtr image) const { gdImageDestroy(image); }
};
using image_ptr = std::unique_ptr<gdImage, image_deleter>;

// Creates a width x height palette image with the eight standard colours, the
// raised bevel, the etched plot frame, the outer black border and the title in
// blue medium bold at (20, 8). Empty when gd cannot create the image.
image_ptr chart_canvas(const char* title, int width, int height);

// Filled rectangle (x, top)-(x + width, bottom) in the colour, outlined in black.
void chart_bar(gdImagePtr image, int x, int top, int width, int bottom, int colour);

// A number drawn upwards in black small font from (x, top + 6 * length), so that
// it ends just below top.
void chart_scale_label(gdImagePtr image, int x, int top, const char* text);

// The scale of a panel of counts: the largest count in a and, when given, in b (n
// each), at least 1, drawn as the panel's scale label at (label_x, label_top).
uint64_t chart_count_scale(gdImagePtr image, const uint64_t* a, const uint64_t* b, int n,
                           int label_x, int label_top);

// One bar for each of n counts above 0: place i at x0 + step * i, width wide, rising
// from bottom by count / scale of height. With order, place i shows count order[i].
struct bar_row {
  int x0, step, width, bottom, height;
};
void chart_count_bars(gdImagePtr image, const uint64_t* counts, const int* order, int n,
                      uint64_t scale, const bar_row& row, int colour);

// Horizontal text in a gd font; the bytes are drawn as 8-bit glyph codes.
void draw_text(gdImagePtr image, gdFontPtr font, int x, int y, const char* text, int colour);

// Writes the image as GIF to file_name through an atomic_file: the chart replaces
// the file of that name only when written completely. A file that cannot be made or
// written is reported (output_failed) and the previous one stays as it was.
void write_chart(gdImagePtr image, const char* file_name);

}  // namespace charts
