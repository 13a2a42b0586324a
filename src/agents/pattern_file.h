// Reading a pattern list's file (the robot list's JSON, the browser list's YAML, this
// one into a YAML tree): only a regular file is read, to a bound, and a missing,
// unreadable or damaged one gives its reason.
#pragma once

#include <cstddef>
#include <string>

#include <yaml-cpp/yaml.h>

// How reading a list came out.
enum class list_load { loaded, missing, unreadable, damaged, no_patterns };

// The most a list file may hold; a larger one is refused as damaged.
constexpr size_t pattern_file_limit = size_t{64} << 20;

// The whole text of the file at path (regular files only, at most pattern_file_limit).
list_load read_pattern_file(const char* path, std::string& text, char* reason, size_t reason_size);

// The file at path parsed as YAML.
list_load load_pattern_file(const char* path, YAML::Node& root, char* reason, size_t reason_size);
