// A number helper shared by every writer of pages and files: counts are uint64_t and
// the printf formats of the texts take unsigned long long ("%llu").
#pragma once
#include <cstdint>

constexpr unsigned long long ull(uint64_t value) { return static_cast<unsigned long long>(value); }

// The largest count the history and state files take back (2^63 - 1): a larger number
// in either file is refused, never wrapped.
constexpr uint64_t stored_count_limit = INT64_MAX;
