// Many whole games played by the bot through the pointer, Blitz and Endless,
// from fixed seeds, with the board invariants checked after every turn.
#include "app/Bot.hpp"
#include "board/BoardFixture.hpp"

#include <cstdlib>

namespace {

class LongRunTest : public BoardFixture {
protected:
    // At 30 frames a second, as a slow phone plays, and half the frames to simulate.
    Options FixtureOptions() const override {
        Options o;
        o.step = 1.0f / 30.0f;
        return o;
    }

    struct Totals {
        int games = 0, turns = 0, checks = 0, capped = 0, hintSwaps = 0;
        long long frames = 0;
    };

    // Plays one game of `mode` from `seed` to its end (Endless: at most
    // `maxTurns` turns), checking the invariants each time a turn has settled.
    void PlayGame(eGameMode mode, std::uint64_t seed, int maxTurns, Totals& t) {
        gt::Random::Seed(seed);
        StartGame(mode);
        Bot bot(*gm);
        beforeFrame = [&bot] { bot.BeforeFrame(); };
        bool inTurn = false;
        long long frames = 0;
        const long long frameCap = 30LL * 60 * 30; // half an hour of play: a stuck game
        while (!gm->GameOverDone()) {
            Step();
            ++frames;
            const bool busy = gm->_state == eState::Inspect || gm->_state == eState::Falling;
            if (busy) {
                inTurn = true;
            } else if (inTurn) {
                inTurn = false;
                ++t.checks;
                ASSERT_TRUE(Invariants())
                    << ModeName(mode) << " seed " << seed << " after turn " << bot.Turns() << "\n"
                    << Picture();
            }
            if (bot.Turns() >= maxTurns && !busy && !gm->isGameEnd) {
                ++t.capped;
                break;
            }
            ASSERT_LT(frames, frameCap) << ModeName(mode) << " seed " << seed << " never ended; state "
                                        << static_cast<int>(gm->_state) << "\n"
                                        << Picture();
        }
        ASSERT_TRUE(Invariants()) << ModeName(mode) << " seed " << seed << " at the end";
        beforeFrame = {};
        t.games += 1;
        t.turns += bot.Turns();
        t.hintSwaps += bot.HintSwaps();
        t.frames += frames;
        ui->GameExit();
    }
    static const char* ModeName(eGameMode m) { return m == eGameMode::Blitz ? "Blitz" : "Endless"; }

    // GEMTIDE_LONG_RUN_GAMES overrides the number of games per mode (a quick local run).
    static int GamesPerMode() {
        if (const char* v = std::getenv("GEMTIDE_LONG_RUN_GAMES")) return std::max(1, std::atoi(v));
        return 200;
    }
};

TEST_F(LongRunTest, BotPlaysManyBlitzGamesWithTheBoardIntactAfterEveryTurn) {
    Totals t;
    for (int g = 0; g < GamesPerMode(); ++g) {
        PlayGame(eGameMode::Blitz, 1000 + static_cast<std::uint64_t>(g), 1 << 30, t);
        if (HasFatalFailure()) return;
    }
    EXPECT_EQ(t.games, GamesPerMode());
    EXPECT_EQ(t.capped, 0);
    EXPECT_GT(t.turns, t.games * 10) << "the bot keeps playing all minute";
    RecordProperty("turns", t.turns);
    RecordProperty("frames", static_cast<int>(t.frames));
    std::printf("Blitz: %d games, %d turns, %d checks, %lld frames\n", t.games, t.turns, t.checks, t.frames);
}

TEST_F(LongRunTest, BotPlaysManyEndlessGamesWithTheBoardIntactAfterEveryTurn) {
    Totals t;
    for (int g = 0; g < GamesPerMode(); ++g) {
        PlayGame(eGameMode::Endless, 5000 + static_cast<std::uint64_t>(g), 300, t);
        if (HasFatalFailure()) return;
    }
    EXPECT_EQ(t.games, GamesPerMode());
    EXPECT_GT(t.games - t.capped, 0) << "some games run out of moves and end by themselves";
    RecordProperty("turns", t.turns);
    std::printf(
        "Endless: %d games (%d stopped at 300 turns), %d turns (%d by the hint), %d checks, %lld frames\n",
        t.games, t.capped, t.turns, t.hintSwaps, t.checks, t.frames);
}

} // namespace
