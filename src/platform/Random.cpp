// Random streams: splitmix64-seeded xoshiro256** generators, plus gradient noise.
#include "platform/Random.hpp"

#include "platform/World.hpp"

#include <cmath>

namespace gt {
namespace {

// Turns one 64-bit seed into separate sequences of numbers, and computes 2D noise from coordinates
// alone. Seeding fills a generator's four state words, which every draw then advances. The set of
// streams derives its seeds by XOR with constants, and starting a game reseeds all but the
// presentation stream. The static calls forward to the current world, so the references they
// return belong to that world.
std::uint64_t SplitMix(std::uint64_t& x) {
    std::uint64_t z = (x += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}
// Needs k from 1 to 63, since a shift by 64 is undefined; the callers pass 7 and 45.
std::uint64_t Rotl(std::uint64_t x, int k) {
    return (x << k) | (x >> (64 - k));
}

// Runs from 0 to 1 with zero slope at both ends, so the noise joins smoothly across cell borders.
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

// Distinct, fixed offsets, so the derived streams of one seed never coincide.
constexpr std::uint64_t PresentationSalt = 0x5eed0f0e11ec75ULL;
constexpr std::uint64_t AdsSalt = 0xad5c4a9ce0000001ULL;
constexpr std::uint64_t BotSalt = 0xb07b07b07b07b07bULL;
constexpr std::uint64_t GameSalt = 0x6a09e667f3bcc909ULL;

} // namespace

void RandomStream::Seed(std::uint64_t seed) {
    std::uint64_t x = seed;
    // Distinct counter values give distinct words, so the state is never all zero, which the
    // generator could not leave.
    for (auto& s : _s)
        s = SplitMix(x);
}

std::uint64_t RandomStream::Next() {
    // Both this and t need _s[1] as it was before the updates below.
    const std::uint64_t result = Rotl(_s[1] * 5, 7) * 9;
    const std::uint64_t t = _s[1] << 17;
    _s[2] ^= _s[0];
    _s[3] ^= _s[1];
    _s[1] ^= _s[2];
    _s[0] ^= _s[3];
    _s[2] ^= t;
    _s[3] = Rotl(_s[3], 45);
    return result;
}

int RandomStream::Range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    // Widened first, as the difference of two ints may not fit an int. Range(2, 5) has span 3 and
    // yields 2 to 4.
    const auto span = static_cast<std::uint64_t>(static_cast<std::int64_t>(maxExclusive) - minInclusive);
    return minInclusive + static_cast<int>(Next() % span);
}

float RandomStream::Range(float min, float max) {
    // Keeps 53 bits, which a double holds exactly; the divisor 2^53 - 1 lets u reach 1.
    const double u = static_cast<double>(Next() >> 11) * (1.0 / 9007199254740991.0);
    return static_cast<float>(min + (max - min) * u);
}

void RandomStreams::SeedAll(std::uint64_t gameSeed) {
    seed = gameSeed;
    rules.Seed(gameSeed);
    presentation.Seed(gameSeed ^ PresentationSalt);
    ads.Seed(gameSeed ^ AdsSalt);
    bot.Seed(gameSeed ^ BotSalt);
    games = 0;
}

std::uint64_t RandomStreams::StartGame() {
    std::uint64_t mix = seed ^ (games * GameSalt);
    // The stored seed stays the session's, so the second game mixes seed ^ GameSalt whatever the
    // first one drew.
    const std::uint64_t gameSeed = games == 0 ? seed : SplitMix(mix);
    ++games;
    rules.Seed(gameSeed);
    ads.Seed(gameSeed ^ AdsSalt);
    bot.Seed(gameSeed ^ BotSalt);
    return gameSeed;
}

void Random::Seed(std::uint64_t seed) {
    World::Current().random.SeedAll(seed);
}
std::uint64_t Random::CurrentSeed() {
    return World::Current().random.seed;
}
std::uint64_t Random::StartGame() {
    return World::Current().random.StartGame();
}
RandomStream& Random::Rules() {
    return World::Current().random.rules;
}
RandomStream& Random::Presentation() {
    return World::Current().random.presentation;
}
RandomStream& Random::Ads() {
    return World::Current().random.ads;
}
RandomStream& Random::Bot() {
    return World::Current().random.bot;
}

float Random::PerlinNoise(float x, float y) {
    // Floor, not a plain cast, keeps fractions in [0, 1) below zero: -0.25 gives cell -1 and
    // fraction 0.75.
    const int xi = static_cast<int>(std::floor(x)), yi = static_cast<int>(std::floor(y));
    const float xf = x - xi, yf = y - yi;
    const float u = Fade(xf), v = Fade(yf);
    const float n00 = Grad(Hash(xi, yi), xf, yf), n10 = Grad(Hash(xi + 1, yi), xf - 1, yf);
    const float n01 = Grad(Hash(xi, yi + 1), xf, yf - 1), n11 = Grad(Hash(xi + 1, yi + 1), xf - 1, yf - 1);
    const float nx0 = n00 + u * (n10 - n00), nx1 = n01 + u * (n11 - n01);
    return 0.5f + 0.5f * (nx0 + v * (nx1 - nx0)) * 0.7071f;
}

} // namespace gt
