// The splitmix64 step shared by the benchmark's generators: advances the state and
// returns the next 64 bits. Plain integer arithmetic, so a seed gives the same numbers
// with any compiler or C++ library.
#pragma once
#include <cstdint>

inline uint64_t splitmix64(uint64_t& s) {
    uint64_t z = (s += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}
