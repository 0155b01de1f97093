// The simulator's workers (one world each, games handed out by number), and the
// summary and CSV built from the games' counters in game order.
#include "app/Simulation.hpp"

#include "app/HeadlessGame.hpp"
#include "board/GameManager.hpp"
#include "player/Data.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace sim {
namespace {

// Run spreads numbered games over worker threads, each with a Player that reuses one HeadlessGame.
// A game's seed follows from the run's seed and its number, and its result goes into the slot of
// that number, so the thread count affects neither seeds nor order. Play steps a game until it is
// over or its cap is spent, then collects the counters. Summary and the CSV functions read those
// results through the same two index tables.
constexpr std::uint64_t kStepsPerSecond = 60;

// One SplitMix64 step. Unsigned overflow wraps by definition and is part of the mixing. Each
// operation can be undone, so different inputs never give the same output, while inputs one apart
// give unrelated-looking ones.
std::uint64_t Mix(std::uint64_t x) {
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

// Items and compositions as the summary names them, with their index in GameStats.
struct Kind {
    int index;
    const char* name;
};
constexpr Kind kItems[] = {{1, "column liner"}, {2, "row liner"}, {3, "package"}, {4, "colour remover"}};
// The order is that of the printed rows and CSV columns, not of the indexes: 9 stands before 8. An
// entry may move, but its index must stay with its name.
constexpr Kind kCompositions[] = {
    {5, "liner + liner"},   {6, "liner + package"},   {7, "package + package"},
    {9, "remover + liner"}, {8, "remover + package"}, {10, "remover + remover"},
};

// The vector is taken by value because it is sorted here. An empty one gives 0.
double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    // Nearest rank: the smallest value with at least p of the games at or below it.
    const auto rank = static_cast<std::size_t>(std::ceil(p * static_cast<double>(v.size())));
    // The rank counts from 1 and the index from 0: for p = 0.50 and 7 games, ceil(3.5) is 4 and
    // the result is v[3], the middle one. The bounds cover a rank of 0 and a product rounded up
    // past the size.
    return v[std::min(v.size() - 1, rank == 0 ? 0 : rank - 1)];
}

} // namespace

// Whatever is not Greedy is called simple, so a further strategy needs its name both here and in
// BotNamed.
std::string_view BotName(Bot::Strategy s) {
    return s == Bot::Strategy::Greedy ? "greedy" : "simple";
}

std::optional<Bot::Strategy> BotNamed(std::string_view name) {
    if (name == "simple") return Bot::Strategy::Simple;
    if (name == "greedy") return Bot::Strategy::Greedy;
    return std::nullopt;
}

// At 60 steps a second this gives 12,000 steps for Blitz and 1,080,000 for Endless. A game that
// reaches the cap is returned with ended false, so it cannot hold its worker forever.
std::uint64_t StepCap(Options::Mode mode) {
    // Blitz: the minute, the ready phase, the last turn and the end's firings,
    // with room to spare; Endless: five hours.
    return mode == Options::Mode::Blitz ? 200 * kStepsPerSecond : 5 * 3600 * kStepsPerSecond;
}

// The run's seed is mixed before the index goes in. With a plain runSeed ^ index, game 1 of run 0
// and game 0 of run 1 would be the same game. Within a run no two games share a seed, as Mix is
// one-to-one.
std::uint64_t GameSeed(std::uint64_t runSeed, std::uint64_t index) {
    return Mix(Mix(runSeed) ^ index);
}

struct Player::Impl {
    Options::Mode mode;
    std::optional<HeadlessGame> game;
};

Player::Player(Options::Mode mode, Bot::Strategy bot) : _impl(std::make_unique<Impl>()) {
    _impl->mode = mode;
    // No seed is set here: Play passes one to NewGame for each game.
    HeadlessGame::Settings s;
    s.mode = mode;
    s.bot = true;
    s.botStrategy = bot;
    s.effects = false;
    s.sound = false;
    _impl->game.emplace(std::move(s));
}

// Defined after Impl is complete, which unique_ptr needs in order to delete it.
Player::~Player() = default;

bool Player::Ok() const {
    return _impl->game && _impl->game->Ok();
}

GameResult Player::Play(std::uint64_t seed) {
    GameResult r;
    r.seed = seed;
    // A player that could not be set up returns a result holding just the seed, with ended left at
    // its default.
    if (!Ok()) return r;
    HeadlessGame& game = *_impl->game;
    game.NewGame(seed);
    GameManager& gm = game.Board();
    const std::uint64_t cap = StepCap(_impl->mode);
    std::uint64_t steps = 0;
    while (!gm.GameOverDone() && steps < cap) {
        game.Step();
        ++steps;
    }
    // Held while Data::Inst is read: every worker has its own world, and the score must come from
    // this one.
    gt::WorldScope scope(game.World());
    r.score = Data::Inst ? Data::Inst->Score() : 0;
    r.moves = Data::Inst ? Data::Inst->MoveCount() : 0;
    r.stats = gm.stats;
    r.steps = steps;
    // Asked again and not inferred from the step count, so a game that finishes on its last
    // allowed step still counts as ended.
    r.ended = gm.GameOverDone();
    return r;
}

std::vector<GameResult> Run(const RunSettings& s) {
    // Sized before the workers start and not resized, so each writes its own elements without a
    // lock; the joins make those writes visible here.
    std::vector<GameResult> results(s.games);
    std::atomic<std::uint64_t> next{0}, done{0};
    std::atomic<bool> failed{false};
    std::mutex lock;
    std::condition_variable progressed;

    const auto work = [&] {
        Player player(s.mode, s.bot);
        if (!player.Ok()) {
            failed = true;
            return;
        }
        // Each number is handed out once. The counter runs past the end, as each worker draws one
        // number too many before it stops: 10 games with 4 workers leave it at 14.
        for (std::uint64_t i; (i = next.fetch_add(1)) < s.games;) {
            results[i] = player.Play(GameSeed(s.seed, i));
            done.fetch_add(1);
            progressed.notify_one();
        }
    };
    // At least one worker and no more than there are games: 8 jobs for 3 games start 3. The inner
    // max keeps the upper bound from falling below the lower one when there are no games.
    const int jobs = static_cast<int>(std::clamp<std::uint64_t>(
        static_cast<std::uint64_t>(std::max(s.jobs, 1)), 1, std::max<std::uint64_t>(s.games, 1)));
    std::vector<std::thread> workers;
    for (int j = 0; j < jobs; ++j)
        workers.emplace_back(work);
    {
        std::unique_lock<std::mutex> l(lock);
        while (done.load() < s.games && !failed.load()) {
            // Workers notify without taking the lock, and a failed one does not notify at all, so
            // the 100 ms limit is what guarantees that the loop looks again.
            progressed.wait_for(l, std::chrono::milliseconds(100));
            if (s.progress) s.progress(done.load());
        }
    }
    for (auto& w : workers)
        w.join();
    // One failed worker voids the run, though the others have played on until the joins. An empty
    // result therefore means failure or a run of no games.
    if (failed) return {};
    // The loop may be skipped when the games finish first, so the final count is reported here in
    // any case.
    if (s.progress) s.progress(done.load());
    return results;
}

std::string Summary(Options::Mode mode, std::uint64_t seed, const std::vector<BotRun>& runs) {
    const bool blitz = mode == Options::Mode::Blitz;
    // The count comes from the first run alone; the runs are expected to hold equally many games.
    std::string out = fmt::format("gemtide-sim: {}, {} games per bot, seed {}\n", blitz ? "blitz" : "endless",
                                  runs.empty() ? 0 : runs.front().games.size(), seed);
    constexpr int kLabel = 34, kColumn = 12;
    out += fmt::format("{:<{}}", "", kLabel);
    for (const BotRun& r : runs)
        out += fmt::format("{:>{}}", BotName(r.bot), kColumn);
    out += '\n';

    using Measure = std::function<double(const GameResult&)>;
    const auto values = [](const BotRun& r, const Measure& m) {
        std::vector<double> v;
        v.reserve(r.games.size());
        for (const GameResult& g : r.games)
            v.push_back(m(g));
        return v;
    };
    const auto mean = [](const std::vector<double>& v) {
        double sum = 0;
        for (double x : v)
            sum += x;
        return v.empty() ? 0.0 : sum / static_cast<double>(v.size());
    };
    const auto row = [&](const std::string& label, const std::function<std::string(const BotRun&)>& cell) {
        out += fmt::format("{:<{}}", label, kLabel);
        for (const BotRun& r : runs)
            out += fmt::format("{:>{}}", cell(r), kColumn);
        out += '\n';
    };
    const auto meanRow = [&](const std::string& label, const Measure& m, int decimals = 2) {
        // The cell holds m and decimals by reference, which works because row calls it before
        // returning.
        row(label, [&](const BotRun& r) { return fmt::format("{:.{}f}", mean(values(r, m)), decimals); });
    };
    const auto percentileRow = [&](const std::string& label, const Measure& m, double p, int decimals = 0) {
        row(label,
            [&](const BotRun& r) { return fmt::format("{:.{}f}", Percentile(values(r, m), p), decimals); });
    };
    const auto heading = [&](const char* h) { out += fmt::format("{}\n", h); };

    // Games stopped by the cap count as played but not as ended, and they stay in all the means
    // and percentiles below.
    row("games ended / played", [](const BotRun& r) {
        const auto ended =
            std::count_if(r.games.begin(), r.games.end(), [](const GameResult& g) { return g.ended; });
        return fmt::format("{}/{}", ended, r.games.size());
    });
    const Measure score = [](const GameResult& g) { return static_cast<double>(g.score); };
    heading("score");
    for (const auto& [name, p] :
         {std::pair{"  p10", 0.10}, {"  p50", 0.50}, {"  p90", 0.90}, {"  p99", 0.99}})
        percentileRow(name, score, p);
    meanRow("  mean", score, 0);
    heading("per game (mean)");
    meanRow("  turns", [](const GameResult& g) { return g.stats.turns; });
    meanRow("  moves", [](const GameResult& g) { return g.moves; });
    if (blitz) {
        heading("specials made (mean per game)");
        for (const Kind& k : kItems)
            meanRow(std::string("  ") + k.name, [&k](const GameResult& g) { return g.stats.made[k.index]; });
        heading("specials fired (mean per game)");
        for (const Kind& k : kItems)
            meanRow(std::string("  ") + k.name, [&k](const GameResult& g) { return g.stats.fired[k.index]; });
        heading("compositions (mean per game)");
        for (const Kind& k : kCompositions)
            meanRow(
                std::string("  ") + k.name,
                [&k](const GameResult& g) { return g.stats.compositions[k.index]; }, 3);
    }
    heading("boards");
    meanRow(
        "  shuffles (mean)", [](const GameResult& g) { return g.stats.shuffles; }, 3);
    meanRow(
        "  dead boards (mean)", [](const GameResult& g) { return g.stats.deadBoards; }, 3);
    meanRow(
        "  bombs used (mean)", [](const GameResult& g) { return g.stats.bombs; }, 3);
    if (blitz) {
        heading("blitz stack");
        meanRow("  highest level (mean)", [](const GameResult& g) { return g.stats.topLevel; });
        row("  games reaching level 9", [](const BotRun& r) {
            const auto n = std::count_if(r.games.begin(), r.games.end(),
                                         [](const GameResult& g) { return g.stats.topLevel >= 9; });
            return fmt::format("{:.1f}%",
                               r.games.empty() ? 0.0 : 100.0 * n / static_cast<double>(r.games.size()));
        });
        for (int level = 0; level < GameStats::Levels; ++level)
            meanRow(fmt::format("  seconds at level {} (mean)", level),
                    [level](const GameResult& g) { return g.stats.secondsAtLevel[level]; });
        meanRow("  top-level bonuses (mean)", [](const GameResult& g) { return g.stats.topBonuses; });
        percentileRow(
            "  top-level bonuses (p99)", [](const GameResult& g) { return g.stats.topBonuses; }, 0.99);
        // With p = 1.0 the rank equals the number of games, so the percentile is the largest
        // value.
        percentileRow(
            "  top-level bonuses (max)", [](const GameResult& g) { return g.stats.topBonuses; }, 1.0);
    } else {
        // 5,400 steps are 90 seconds; a game stopped by the Endless cap counts as 18,000.
        const Measure seconds = [](const GameResult& g) {
            return static_cast<double>(g.steps) / static_cast<double>(kStepsPerSecond);
        };
        heading("game length (seconds)");
        for (const auto& [name, p] :
             {std::pair{"  p10", 0.10}, {"  p50", 0.50}, {"  p90", 0.90}, {"  p99", 0.99}})
            percentileRow(name, seconds, p);
        meanRow("  mean", seconds, 1);
    }
    return out;
}

// The columns must match CsvLine's in number and order. The shared tables keep the item and
// composition columns in step; the fixed ones are matched by hand.
std::string CsvHeader() {
    std::string h = "bot,game,seed,ended,steps,score,moves,turns";
    for (const Kind& k : kItems)
        h += fmt::format(",made {}", k.name);
    for (const Kind& k : kItems)
        h += fmt::format(",fired {}", k.name);
    for (const Kind& k : kCompositions)
        h += fmt::format(",{}", k.name);
    h += ",bombs,shuffles,dead boards,highest level,top-level bonuses";
    for (int level = 0; level < GameStats::Levels; ++level)
        h += fmt::format(",seconds at level {}", level);
    return h;
}

std::string CsvLine(Bot::Strategy bot, std::uint64_t index, const GameResult& g) {
    std::string l = fmt::format("{},{},{},{},{},{},{},{}", BotName(bot), index, g.seed, g.ended ? 1 : 0,
                                g.steps, g.score, g.moves, g.stats.turns);
    for (const Kind& k : kItems)
        l += fmt::format(",{}", g.stats.made[k.index]);
    for (const Kind& k : kItems)
        l += fmt::format(",{}", g.stats.fired[k.index]);
    for (const Kind& k : kCompositions)
        l += fmt::format(",{}", g.stats.compositions[k.index]);
    l += fmt::format(",{},{},{},{},{}", g.stats.bombs, g.stats.shuffles, g.stats.deadBoards, g.stats.topLevel,
                     g.stats.topBonuses);
    // Writes one column per array element, while the header counts to GameStats::Levels, so the
    // two sizes must agree.
    for (double s : g.stats.secondsAtLevel)
        l += fmt::format(",{:.3f}", s);
    return l;
}

} // namespace sim
