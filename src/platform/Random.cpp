// Random source: a splitmix64-seeded xoshiro256** generator, plus gradient noise.
#include "platform/Random.hpp"

#include <cmath>

namespace gt {
namespace {
std::uint64_t g_seed = 1;
std::uint64_t g_s[4];

std::uint64_t SplitMix(std::uint64_t& x) {
    std::uint64_t z = (x += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}
std::uint64_t Rotl(std::uint64_t x, int k) {
    return (x << k) | (x >> (64 - k));
}

struct Init {
    Init() { Random::Seed(1); }
} g_init;

float Fade(float t) {
    return t * t * t * (t * (t * 6 - 15) + 10);
}
float Grad(int h, float x, float y) {
    switch (h & 3) {
    case 0:
        return x + y;
    case 1:
        return -x + y;
    case 2:
        return x - y;
    default:
        return -x - y;
    }
}
int Hash(int x, int y) {
    std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u + static_cast<std::uint32_t>(y) * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return static_cast<int>(h ^ (h >> 16));
}
} // namespace

void Random::Seed(std::uint64_t seed) {
    g_seed = seed;
    std::uint64_t x = seed;
    for (auto& s : g_s)
        s = SplitMix(x);
}

std::uint64_t Random::CurrentSeed() {
    return g_seed;
}

std::uint64_t Random::Next() {
    const std::uint64_t result = Rotl(g_s[1] * 5, 7) * 9;
    const std::uint64_t t = g_s[1] << 17;
    g_s[2] ^= g_s[0];
    g_s[3] ^= g_s[1];
    g_s[1] ^= g_s[2];
    g_s[0] ^= g_s[3];
    g_s[2] ^= t;
    g_s[3] = Rotl(g_s[3], 45);
    return result;
}

int Random::Range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    const auto span = static_cast<std::uint64_t>(static_cast<std::int64_t>(maxExclusive) - minInclusive);
    return minInclusive + static_cast<int>(Next() % span);
}

float Random::Range(float min, float max) {
    const double u = static_cast<double>(Next() >> 11) * (1.0 / 9007199254740991.0);
    return static_cast<float>(min + (max - min) * u);
}

float Random::PerlinNoise(float x, float y) {
    const int xi = static_cast<int>(std::floor(x)), yi = static_cast<int>(std::floor(y));
    const float xf = x - xi, yf = y - yi;
    const float u = Fade(xf), v = Fade(yf);
    const float n00 = Grad(Hash(xi, yi), xf, yf), n10 = Grad(Hash(xi + 1, yi), xf - 1, yf);
    const float n01 = Grad(Hash(xi, yi + 1), xf, yf - 1), n11 = Grad(Hash(xi + 1, yi + 1), xf - 1, yf - 1);
    const float nx0 = n00 + u * (n10 - n00), nx1 = n01 + u * (n11 - n01);
    return 0.5f + 0.5f * (nx0 + v * (nx1 - nx0)) * 0.7071f;
}

} // namespace gt
