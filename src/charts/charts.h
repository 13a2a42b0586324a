// The GIF charts, drawn with gd on a common canvas and written into the current
// directory. Each call draws, writes and destroys its image; a file that cannot be
// written is reported with its reason and counted in output_failures, and the previous
// chart of that name stays as it was. All return 0.
#pragma once
#include <cstdint>

int year_chart(const char* file_name, const char* title, int first_month,
               const uint64_t hits[12], const uint64_t files[12], const uint64_t sites[12],
               const double kbytes[12]);

int daily_chart(const char* file_name, const char* title, int month, int year,
                const uint64_t hits[31], const uint64_t files[31], const uint64_t sites[31],
                const double bytes[31]);

int hourly_chart(const char* file_name, const char* title, const uint64_t hits[24],
                 const uint64_t files[24]);

int country_pie_chart(const char* file_name, const char* title, uint64_t total,
                      const uint64_t counts[10], const char* const names[10]);

// " 0" .. "31": entry i is i right-aligned in two characters (day and hour labels).
extern const char* const number_labels[32];

// A number whose remainder by 7 is the weekday of the date (0 Sunday .. 6 Saturday).
// Counted in 64 bits: the year comes from the log unchecked and may be any int.
int64_t day_number(int day, int month, int year);

struct pie_point_set {
  int edge_x, edge_y;  // on the ellipse at the angle to x 2pi
  int seed_x, seed_y;  // inside the slice, at the middle angle
};

// Points of a slice from share `from` to share `to` of the full circle; the result
// lives in one static record that the next call overwrites.
const pie_point_set& pie_points(float from, float to);
