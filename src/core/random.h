#pragma once
// The game's one random source: the C runtime's generator, seeded at start-up
// (or by --seed). Scaled by RAND_MAX, not the 15-bit runtime's 32767: on glibc
// rand() reaches 2^31 - 1, and dividing by 32767 would throw every draw far
// past 1.

#include <algorithm>
#include <cstdlib>

// Uniform in 0..1.
inline float RandomFraction() {
    return static_cast<float>(std::rand()) / static_cast<float>(RAND_MAX);
}

// A random index below n (n >= 1): the fraction times n truncated, kept below n.
inline int RandomBelow(int n) {
    return std::clamp(static_cast<int>(RandomFraction() * static_cast<float>(n)), 0, n - 1);
}
