// The one random source of the game. Seeded once, so a game replays from its seed.
// Integer ranges exclude the upper bound; float ranges include both bounds.
#pragma once
#include <cstdint>

namespace gt {

class Random {
public:
    static void Seed(std::uint64_t seed);
    static std::uint64_t CurrentSeed();
    // Uniform integer in [minInclusive, maxExclusive); returns min when the range is empty.
    static int Range(int minInclusive, int maxExclusive);
    // Uniform float in [min, max].
    static float Range(float min, float max);
    // Smooth 2D noise in [0, 1].
    static float PerlinNoise(float x, float y);

private:
    static std::uint64_t Next();
};

} // namespace gt
