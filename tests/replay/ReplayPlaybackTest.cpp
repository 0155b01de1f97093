// Recording and playing back whole games: a bot's game replays to the same
// end, a changed turn or a changed input is caught at the right turn, and games
// played one after another in one world replay alone in fresh worlds.
#include "app/Bot.hpp"
#include "app/HeadlessGame.hpp"
#include "board/GameManager.hpp"
#include "replay/Playback.hpp"
#include "replay/Recorder.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

using replay::Event;
using Outcome = replay::Playback::Outcome;

// Plays `mode` from `seed` with the bot until the game is over and returns its recording.
replay::Replay RecordBotGame(Options::Mode mode, std::uint64_t seed, int maxFrames = 200 * 60) {
    std::vector<replay::Replay> games;
    HeadlessGame::Settings s;
    s.mode = mode;
    s.seed = seed;
    s.recorded = [&games](const replay::Replay& r) { games.push_back(r); };
    HeadlessGame game(std::move(s));
    EXPECT_TRUE(game.Ok());
    for (int f = 0; f < maxFrames && games.empty(); ++f)
        game.Step();
    EXPECT_EQ(games.size(), 1u);
    return games.empty() ? replay::Replay{} : games.front();
}

Outcome Play(const replay::Replay& r, std::uint64_t maxSteps = 0) {
    HeadlessGame::Settings s;
    s.playback = r;
    s.maxSteps = maxSteps;
    HeadlessGame game(std::move(s));
    EXPECT_TRUE(game.Ok());
    const std::uint64_t limit = r.Ending() ? r.Ending()->step + 10 : 100000;
    for (std::uint64_t f = 0; f < limit && !game.Playback()->Done(); ++f)
        game.Step();
    return game.Playback()->Result();
}

std::size_t IndexOfTurn(const replay::Replay& r, int turn) {
    for (std::size_t i = 0; i < r.events.size(); ++i)
        if (r.events[i].kind == Event::Kind::Turn && r.events[i].value == turn) return i;
    ADD_FAILURE() << "no turn " << turn;
    return 0;
}

TEST(ReplayPlayback, BotGamesReplayToTheirRecordedEnd) {
    for (const auto mode : {Options::Mode::Blitz, Options::Mode::Endless}) {
        SCOPED_TRACE(mode == Options::Mode::Blitz ? "blitz" : "endless");
        const replay::Replay r = RecordBotGame(mode, 7);
        ASSERT_NE(r.Ending(), nullptr);
        EXPECT_EQ(r.Ending()->kind, Event::Kind::End);
        EXPECT_GT(r.Turns(), 10);
        EXPECT_GT(r.Ending()->value, 0);

        const Outcome o = Play(r);
        EXPECT_EQ(o.kind, Outcome::Kind::Ended) << o.detail;
        EXPECT_EQ(o.score, r.Ending()->value);
        EXPECT_EQ(o.turn, r.Turns());
    }
}

// The window loses the focus twice in a game: the game pauses, and the bot
// resumes it on the pause's button, through the pointer as a player would. The
// recording holds both, and the game replays to its end without either coming
// from anywhere but the recording.
TEST(ReplayPlayback, APauseByALostFocusAndItsResumeReplay) {
    std::vector<replay::Replay> games;
    HeadlessGame::Settings s;
    s.seed = 21;
    s.script = gt::InputScript().FocusLoss(600).FocusLoss(1800);
    s.recorded = [&games](const replay::Replay& r) { games.push_back(r); };
    HeadlessGame game(std::move(s));
    ASSERT_TRUE(game.Ok());
    for (int f = 0; f < 200 * 60 && games.empty(); ++f)
        game.Step();
    ASSERT_EQ(games.size(), 1u);
    const replay::Replay& r = games.front();
    ASSERT_NE(r.Ending(), nullptr);
    EXPECT_EQ(r.Ending()->kind, Event::Kind::End);
    int lost = 0;
    for (const Event& e : r.events)
        lost += e.kind == Event::Kind::FocusLost;
    EXPECT_EQ(lost, 2);
    EXPECT_GE(game.Player()->Answers(), 2);

    const Outcome o = Play(r);
    EXPECT_EQ(o.kind, Outcome::Kind::Ended) << o.detail;
    EXPECT_EQ(o.score, r.Ending()->value);

    // Without the lost focus the game is another one, caught at its first turn after it.
    replay::Replay unpaused = r;
    std::erase_if(unpaused.events, [](const Event& e) { return e.kind == Event::Kind::FocusLost; });
    EXPECT_EQ(Play(unpaused).kind, Outcome::Kind::Mismatch);
}

TEST(ReplayPlayback, AChangedTurnIsNamed) {
    const replay::Replay r = RecordBotGame(Options::Mode::Blitz, 11);
    ASSERT_GT(r.Turns(), 8);
    for (int turn : {1, 5, r.Turns()}) {
        SCOPED_TRACE(turn);
        replay::Replay bad = r;
        bad.events[IndexOfTurn(bad, turn)].hash ^= 1;
        const Outcome o = Play(bad);
        EXPECT_EQ(o.kind, Outcome::Kind::Mismatch);
        EXPECT_EQ(o.turn, turn) << o.detail;
    }
}

TEST(ReplayPlayback, ChangedInputIsCaughtByTheTurnItChanges) {
    const replay::Replay r = RecordBotGame(Options::Mode::Blitz, 13);
    // Move the press of the fourth turn's swap one cell to the side: that
    // swap becomes another one (or none), and the board after it differs.
    const std::size_t turn3 = IndexOfTurn(r, 3);
    std::size_t press = turn3;
    while (press < r.events.size() && r.events[press].kind != Event::Kind::Press)
        ++press;
    ASSERT_LT(press, r.events.size());
    replay::Replay bad = r;
    bad.events[press].x += replay::PositionScale;
    const Outcome o = Play(bad);
    EXPECT_EQ(o.kind, Outcome::Kind::Mismatch);
    EXPECT_EQ(o.turn, 4) << o.detail;
}

TEST(ReplayPlayback, TheStepCapStopsALongGame) {
    const replay::Replay r = RecordBotGame(Options::Mode::Blitz, 7);
    const Outcome o = Play(r, 600);
    EXPECT_EQ(o.kind, Outcome::Kind::TooLong);
    EXPECT_EQ(o.steps, 600u);
}

// A window plays game after game in one world; each must replay on its own.
TEST(ReplayPlayback, GamesPlayedInOneWorldReplayAloneInFreshOnes) {
    std::vector<replay::Replay> games;
    HeadlessGame::Settings s;
    s.mode = Options::Mode::Endless;
    s.seed = 21;
    s.recorded = [&games](const replay::Replay& r) { games.push_back(r); };
    {
        HeadlessGame game(std::move(s));
        ASSERT_TRUE(game.Ok());
        int frames = 0;
        // Game one to its end, game two left in the middle, game three to its end.
        const auto playUntil = [&](std::size_t recorded, int limit) {
            for (int f = 0; f < limit && games.size() < recorded; ++f, ++frames)
                game.Step();
        };
        playUntil(1, 300 * 60);
        ASSERT_EQ(games.size(), 1u);
        game.StartGame(eGameMode::Blitz);
        for (int f = 0; f < 20 * 60; ++f)
            game.Step();
        game.StartGame(eGameMode::Blitz);
        playUntil(3, 200 * 60);
    }
    ASSERT_EQ(games.size(), 3u);
    EXPECT_NE(games[0].seed, games[1].seed);
    EXPECT_NE(games[1].seed, games[2].seed);
    EXPECT_EQ(games[1].Ending()->kind, Event::Kind::Left);
    const Outcome::Kind expected[] = {Outcome::Kind::Ended, Outcome::Kind::Left, Outcome::Kind::Ended};
    for (std::size_t i = 0; i < games.size(); ++i) {
        SCOPED_TRACE(i);
        const Outcome o = Play(games[i]);
        EXPECT_EQ(o.kind, expected[i]) << o.detail;
        EXPECT_EQ(o.turn, games[i].Turns());
    }
}

} // namespace
