// The golden replays: a handful of recorded games (both modes, items of every
// kind, compositions, the bomb, shuffles) that must replay exactly as recorded.
// A change of the rules that alters them is a deliberate one: raise RulesVersion
// and re-record them with scripts/regold.sh (GEMTIDE_REGOLD=1 makes this test
// write them again from their seeds and bots), then review the diff.
#include "app/HeadlessGame.hpp"
#include "app/ReplayFiles.hpp"
#include "board/GameManager.hpp"
#include "board/RulesVersion.hpp"
#include "replay/Playback.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

// Replays each stored game in a HeadlessGame and compares its outcome, score and counters with
// what the table and the file say. Goldens lists the games, and the test loads each file, lets
// Playback drive the game to its end and applies the row's check to the board's statistics. When
// re-recording is switched on, Regold first plays the game from its seed with its bot and writes
// the file, which the test then loads like any other.
struct Golden {
    const char* file;
    Options::Mode mode;
    std::uint64_t seed;
    Bot::Strategy bot;
    const char* holds; // what the game shows, checked on its counters
    std::function<bool(const GameStats&)> check;
};

int Comp(const GameStats& s, eItemAnimType k) {
    return s.compositions[static_cast<std::size_t>(k)];
}
// Starts at kind 1, so kind 0 does not count. A kind that was made but never fired is enough to
// fail.
bool EveryItem(const GameStats& s) {
    for (int k = 1; k < GameStats::ItemKinds; ++k)
        if (s.made[k] == 0 || s.fired[k] == 0) return false;
    return true;
}

const std::vector<Golden>& Goldens() {
    // Built once, on the first call, so the returned reference stays valid for later callers.
    static const std::vector<Golden> g = {
        {"blitz-items.replay", Options::Mode::Blitz, 12126783930727473375ull, Bot::Strategy::Simple,
         "every item kind made and fired, two packages composed",
         [](const GameStats& s) { return EveryItem(s) && Comp(s, eItemAnimType::BigPackage) > 0; }},
        {"blitz-compositions-shuffle.replay", Options::Mode::Blitz, 34492748488816871ull,
         Bot::Strategy::Simple, "two liners and a liner with a package composed, a shuffle",
         [](const GameStats& s) {
             // All four must hold together, so a replay that loses just one of these features no
             // longer counts as this golden.
             return Comp(s, eItemAnimType::OneCross) > 0 && Comp(s, eItemAnimType::ThreeCross) > 0 &&
                    s.shuffles > 0 && s.topLevel == 9;
         }},
        {"blitz-remover-liner.replay", Options::Mode::Blitz, 2684462586838570482ull, Bot::Strategy::Greedy,
         "a colour remover composed with a liner, a shuffle",
         [](const GameStats& s) { return Comp(s, eItemAnimType::ChangeLiner) > 0 && s.shuffles > 0; }},
        {"endless-bomb.replay", Options::Mode::Endless, 16847487245238746030ull, Bot::Strategy::Simple,
         "the bomb used on a board without moves, no items",
         [](const GameStats& s) { return s.bombs == 1 && s.deadBoards >= 2 && s.made[1] + s.made[4] == 0; }},
        {"endless-greedy.replay", Options::Mode::Endless, 9476601823792057993ull, Bot::Strategy::Greedy,
         "the greedy bot's game, with the bomb",
         [](const GameStats& s) { return s.bombs == 1 && s.turns > 20; }},
    };
    return g;
}

std::string PathOf(const Golden& g) {
    return std::string(GEMTIDE_GOLDEN_DIR) + "/" + g.file;
}

void Regold(const Golden& g) {
    std::vector<replay::Replay> games;
    HeadlessGame::Settings s;
    s.mode = g.mode;
    s.seed = g.seed;
    s.botStrategy = g.bot;
    // The callback writes into games, which is declared before the game and so outlives it.
    s.recorded = [&games](const replay::Replay& r) { games.push_back(r); };
    HeadlessGame game(std::move(s));
    ASSERT_TRUE(game.Ok());
    // Ends as soon as a finished game has been recorded, or after 216000 steps, in which case the
    // size check below fails.
    for (int f = 0; f < 3600 * 60 && games.empty(); ++f)
        game.Step();
    ASSERT_EQ(games.size(), 1u);
    ASSERT_TRUE(replayfiles::Save(PathOf(g), games.front()));
}

TEST(GoldenReplays, ReplayUnchanged) {
    // Only the presence of the variable counts, so even an empty value switches re-recording on.
    const bool regold = std::getenv("GEMTIDE_REGOLD") != nullptr;
    for (const Golden& g : Goldens()) {
        SCOPED_TRACE(g.file);
        if (regold) Regold(g);
        std::string error;
        const auto r = replayfiles::Load(PathOf(g), &error);
        ASSERT_TRUE(r) << error;
        // Checked before playing, because under other rules a mismatch would say nothing about a
        // regression. A failure here ends the whole test, including the rows that follow.
        ASSERT_EQ(r->rules, RulesVersion) << "recorded with other rules: re-record with scripts/regold.sh";
        EXPECT_EQ(r->seed, g.seed);

        HeadlessGame::Settings s;
        s.playback = *r;
        HeadlessGame game(std::move(s));
        ASSERT_TRUE(game.Ok());
        replay::Playback& p = *game.Playback();
        // The recorded end plus two steps is the limit, so a game that drifts from its recording
        // cannot run on forever.
        for (std::uint64_t i = 0; i < p.EndStep() + 2 && !p.Done(); ++i)
            game.Step();
        const auto& o = p.Result();
        // On failure the message names the turn and the detail reported by the playback, which is
        // where to start looking.
        EXPECT_EQ(o.kind, replay::Playback::Outcome::Kind::Ended) << "turn " << o.turn << ": " << o.detail;
        EXPECT_EQ(o.score, r->Ending()->value);
        EXPECT_TRUE(g.check(game.Board().stats)) << "the game no longer shows " << g.holds;
    }
}

} // namespace
