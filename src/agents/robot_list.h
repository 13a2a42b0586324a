// The robot list (RobotList): the patterns of a crawler list in its JSON form (an array
// of objects, each with a "pattern" and its "tags"), each pattern's robot name and kind,
// and the matching of a whole agent string against all of them at once (vectorscan,
// linear in the agent's length whatever it holds). The lowest-numbered pattern that
// matches names the robot. Loaded once at start-up; matched on the main thread only.
#pragma once

#include <cstddef>
#include <string_view>

#include "agents/pattern_file.h"

constexpr int robot_name_size = 48;
constexpr int robot_kind_size = 24;

struct robot_pattern {
  char name[robot_name_size];  // the pattern made readable, cut to fit
  char kind[robot_kind_size];  // its first tag ("search-engine", "seo", ...), cut to fit
  bool ai = false;             // tagged "ai-crawler"
};

// Reads and compiles the list at path, replacing any list loaded before. A pattern the
// engine refuses is named in a warning and left out. Anything but loaded leaves no
// list; reason then holds the error's text for the message (cut to fit).
list_load robot_list_load(const char* path, char* reason, size_t reason_size);

// The loaded list's patterns (by number) and how many there are.
int robot_pattern_count();
const robot_pattern& robot_pattern_at(int index);

// The number of the first pattern that matches agent, or -1 (also without a list).
int robot_match(std::string_view agent);

// Frees the list.
void robot_list_free();

// A pattern's robot name: its escapes resolved, anchors and a trailing "/" dropped,
// cut to the name's size.
void robot_name_of(std::string_view pattern, char (&name)[robot_name_size]);
