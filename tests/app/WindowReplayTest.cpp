// A game played in the real window loop (SDL's dummy video driver, the loop's
// clock driven by the test with uneven frame times) is recorded as it runs and
// replays exactly headless, in a world and at a window size of its own.
#include "app/Assembly.hpp"
#include "app/Bot.hpp"
#include "app/HeadlessGame.hpp"
#include "board/GameManager.hpp"
#include "platform/FixedStep.hpp"
#include "platform/Random.hpp"
#include "platform/World.hpp"
#include "platform/sdl/SdlBackend.hpp"
#include "replay/Playback.hpp"
#include "replay/Recorder.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <vector>

namespace {

// A Blitz game of `blitzSeconds` to its end, or an Endless game left after `stepLimit` steps.
std::vector<replay::Replay> PlayInTheWindow(eGameMode mode, std::uint64_t seed, float blitzSeconds,
                                            std::uint64_t stepLimit) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    gt::World world;
    gt::WorldScope scope(world);
    // Frames of a display that stutters: a short one, a long one, one of two steps.
    double now = 0;
    const double frames[] = {0.5, 1.7, 1.0, 2.0, 0.8};
    std::size_t frame = 0;
    gt::SdlBackend::Options so;
    so.vsync = false;
    so.clock = [&] {
        now += frames[frame++ % std::size(frames)] * gt::FixedStep::DefaultStep;
        return now;
    };
    so.sleep = [](double) {};
    gt::SdlBackend backend(so);
    if (!backend.Ok()) return {};
    gt::Random::Seed(seed);

    std::vector<replay::Replay> games;
    {
        Assembly::Config config;
        config.haptics = backend.Haptics();
        config.devLegend = false;
        Assembly game(config);
        backend.SetScene(game.World(), game.Canvas());
        GameManager& board = *GameManager::Inst;
        board._timerMax = blitzSeconds; // a setting that changes play: the replay carries it
        replay::Recorder recorder(board, [&games](const replay::Replay& r) { games.push_back(r); });
        game.StartGame(mode);
        Bot bot(board);
        std::uint64_t steps = 0;
        backend.Run(
            [&] {
                bot.BeforeFrame();
                recorder.BeforeStep();
                game.BeforeFrame();
                if (board.GameOverDone() || ++steps >= stepLimit) backend.Quit();
            },
            [&] { game.OnResize(); });
        if (!board._allBlock.empty()) board.GameExit();
    }
    return games;
}

TEST(WindowReplay, AWindowGameReplaysHeadless) {
    using Kind = replay::Playback::Outcome::Kind;
    struct Case {
        const char* name;
        eGameMode mode;
        std::uint64_t steps;
        Kind ends;
    } cases[] = {{"a short Blitz game to its end", eGameMode::Blitz, 60 * 60, Kind::Ended},
                 {"an Endless game left after 20 s", eGameMode::Endless, 20 * 60, Kind::Left}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto games = PlayInTheWindow(c.mode, 17, 8.0f, c.steps);
        if (games.empty()) GTEST_SKIP() << "no SDL window on this machine";
        ASSERT_EQ(games.size(), 1u);
        const replay::Replay& r = games.front();
        ASSERT_EQ(r.Ending()->kind,
                  c.ends == Kind::Ended ? replay::Event::Kind::End : replay::Event::Kind::Left);
        EXPECT_GT(r.Turns(), 5);
        if (c.mode == eGameMode::Blitz) {
            EXPECT_EQ(r.settings.blitzSeconds, 8.0f);
        }
        // The window's own size, not the headless one.
        EXPECT_NE(r.screenWidth, 720);

        HeadlessGame::Settings s;
        s.playback = r;
        HeadlessGame game(std::move(s));
        ASSERT_TRUE(game.Ok());
        replay::Playback& p = *game.Playback();
        for (std::uint64_t i = 0; i < r.Ending()->step + 2 && !p.Done(); ++i)
            game.Step();
        EXPECT_EQ(p.Result().kind, c.ends) << "turn " << p.Result().turn << ": " << p.Result().detail;
        EXPECT_EQ(p.Result().turn, r.Turns());
        EXPECT_EQ(p.Result().score, r.Ending()->value);
    }
}

} // namespace
