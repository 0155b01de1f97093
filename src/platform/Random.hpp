// The random streams of the current world, each a seedable generator of its own,
// so what one part of the game draws never shifts another's numbers:
//  - Rules: block colours, refills, shuffles, the order of a composition's
//    clearing; a game replays from its seed through this stream alone.
//  - Presentation: effects, lightning, backdrops, sound variants. Whether
//    effects run or are drawn never changes a game.
//  - Ads: the chance of an advertisement.
//  - Bot: the built-in player's choices.
// Integer ranges exclude the upper bound; float ranges include both bounds.
#pragma once
#include <cstdint>

namespace gt {

class RandomStream {
public:
    RandomStream() { Seed(1); }
    explicit RandomStream(std::uint64_t seed) { Seed(seed); }

    void Seed(std::uint64_t seed);
    // Uniform integer in [minInclusive, maxExclusive); returns min when the range is empty.
    int Range(int minInclusive, int maxExclusive);
    // Uniform float in [min, max].
    float Range(float min, float max);
    std::uint64_t Next();

private:
    std::uint64_t _s[4] = {};
};

struct RandomStreams {
    std::uint64_t seed = 1;
    std::uint64_t games = 0; // games started since the last SeedAll
    RandomStream rules, presentation, ads, bot;
    RandomStreams() { SeedAll(1); }
    // The rules stream takes the game's seed as it is; the others are derived from it.
    void SeedAll(std::uint64_t gameSeed);
    // A new game: its own seed (the session's seed for the first game, one
    // derived from it and the game's number for every later one), with which
    // the rules, ads and bot streams start again, so each game is a function of
    // its seed alone. Presentation runs on. Returns the game's seed.
    std::uint64_t StartGame();
};

class Random {
public:
    // Seeds every stream of the current world from one game seed.
    static void Seed(std::uint64_t seed);
    static std::uint64_t CurrentSeed();
    // RandomStreams::StartGame on the current world.
    static std::uint64_t StartGame();

    static RandomStream& Rules();
    static RandomStream& Presentation();
    static RandomStream& Ads();
    static RandomStream& Bot();

    // Smooth 2D noise in [0, 1]; a pure function, no stream.
    static float PerlinNoise(float x, float y);
};

} // namespace gt
