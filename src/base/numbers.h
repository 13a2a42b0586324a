// A number helper shared by every writer of pages and files: counts are uint32_t and
// the printf formats of the texts take unsigned long.
#pragma once
#include <cstdint>

constexpr unsigned long ul(uint32_t value) { return static_cast<unsigned long>(value); }
