// The browser list (BrowserList): the user_agent_parsers and os_parsers of a list in the
// regexes.yaml form, and the family of a browser and of a system that a whole agent
// string belongs to: the first pattern of each part that matches (PCRE2 with JIT, each
// match bounded by a match and a depth limit), its family the replacement with "$1"
// filled in, or else the pattern's first group; "Other" when none matches. Loaded once
// at start-up; matched on the main thread only.
#pragma once

#include <cstddef>
#include <string_view>

#include "agents/robot_list.h"

constexpr int family_size = 48;

// Reads and compiles the list at path, replacing any list loaded before; as
// robot_list_load.
list_load browser_list_load(const char* path, char* reason, size_t reason_size);

// The browser's and the system's family of agent (cut to family_size - 1 characters).
void browser_families(std::string_view agent, char (&browser)[family_size], char (&system)[family_size]);

void browser_list_free();
