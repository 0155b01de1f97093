// Many bot games for balancing: each game plays headless from a seed of its
// own, without sound, effects or drawing, to its end; worker threads each keep
// one world and play the games handed to them. Results come back in game order,
// so a run's numbers are the same whatever the number of workers. The summary
// and the CSV lines are built from the board's own counters (GameStats).
#pragma once
#include "app/Bot.hpp"
#include "app/Options.hpp"
#include "board/GameStats.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

std::string_view BotName(Bot::Strategy s);
std::optional<Bot::Strategy> BotNamed(std::string_view name);

struct GameResult {
    std::uint64_t seed = 0;
    std::int64_t score = 0;
    int moves = 0;
    GameStats stats;
    std::uint64_t steps = 0; // logical steps until the game was over (or the cap)
    bool ended = false;      // the game was over within the cap
};

// The longest game a simulation plays, in 1/60 s steps, by mode.
std::uint64_t StepCap(Options::Mode mode);
// The seed of game `index` of a run seeded with `runSeed`.
std::uint64_t GameSeed(std::uint64_t runSeed, std::uint64_t index);

// One game on a board that is already built (a worker's): started from `seed`
// and played to its end or the cap.
class Player {
public:
    Player(Options::Mode mode, Bot::Strategy bot);
    ~Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;
    bool Ok() const;
    GameResult Play(std::uint64_t seed);

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

struct RunSettings {
    Options::Mode mode = Options::Mode::Blitz;
    std::uint64_t games = 100;
    std::uint64_t seed = 1;
    int jobs = 1;
    Bot::Strategy bot = Bot::Strategy::Simple;
    // Called on the caller's thread now and then with the games done so far.
    std::function<void(std::uint64_t done)> progress;
};
// Every game of the run, in game order; empty when no board could be built.
std::vector<GameResult> Run(const RunSettings& settings);

struct BotRun {
    Bot::Strategy bot;
    std::vector<GameResult> games;
};
// The summary table, one column per bot.
std::string Summary(Options::Mode mode, std::uint64_t seed, const std::vector<BotRun>& runs);
std::string CsvHeader();
std::string CsvLine(Bot::Strategy bot, std::uint64_t index, const GameResult& g);

} // namespace sim
