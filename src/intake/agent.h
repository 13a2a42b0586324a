// User-agent shortening: reduces an agent text (still quoted) in place to the
// browser's name and version, with detail chosen by the level (1 most, 5 least).
#pragma once

// Rewrites agent in place; the result is never longer than the input. level != 0.
void shorten_agent(char* agent, int level);
