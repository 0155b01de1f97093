// The simulator: its numbers do not depend on how many workers play the games,
// a worker's reused board plays each game as a fresh one would, and its counters
// agree with what the game itself recorded.
#include "app/Simulation.hpp"
#include "app/HeadlessGame.hpp"
#include "board/GameManager.hpp"
#include "platform/Log.hpp"
#include "player/Data.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

std::vector<std::string> Lines(Bot::Strategy bot, const std::vector<sim::GameResult>& games) {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < games.size(); ++i)
        lines.push_back(sim::CsvLine(bot, i, games[i]));
    return lines;
}

TEST(Simulation, TheSameWhateverTheNumberOfWorkers) {
    for (const auto mode : {Options::Mode::Blitz, Options::Mode::Endless}) {
        SCOPED_TRACE(mode == Options::Mode::Blitz ? "blitz" : "endless");
        sim::RunSettings s;
        s.mode = mode;
        s.games = 12;
        s.seed = 4;
        s.bot = Bot::Strategy::Greedy;
        s.jobs = 1;
        const auto one = sim::Run(s);
        s.jobs = 4;
        const auto four = sim::Run(s);
        ASSERT_EQ(one.size(), 12u);
        EXPECT_EQ(Lines(s.bot, one), Lines(s.bot, four));
        EXPECT_EQ(sim::Summary(mode, 4, {{s.bot, one}}), sim::Summary(mode, 4, {{s.bot, four}}));
        for (const auto& g : one)
            EXPECT_TRUE(g.ended) << g.seed;
    }
}

// Each game of a worker follows others on the same board; it must be the game
// a fresh board plays from its seed, counters and all.
TEST(Simulation, AReusedBoardPlaysEachGameAsAFreshOne) {
    sim::Player worker(Options::Mode::Blitz, Bot::Strategy::Simple);
    ASSERT_TRUE(worker.Ok());
    for (std::uint64_t i = 0; i < 3; ++i) {
        const std::uint64_t seed = sim::GameSeed(8, i);
        const sim::GameResult reused = worker.Play(seed);

        HeadlessGame::Settings s;
        s.seed = seed;
        std::vector<replay::Replay> recorded;
        s.recorded = [&recorded](const replay::Replay& r) { recorded.push_back(r); };
        HeadlessGame fresh(std::move(s));
        std::uint64_t steps = 0;
        while (!fresh.Board().GameOverDone() && steps < sim::StepCap(Options::Mode::Blitz)) {
            fresh.Step();
            ++steps;
        }
        gt::WorldScope scope(fresh.World());
        EXPECT_EQ(reused.score, Data::Inst->Score()) << seed;
        EXPECT_EQ(reused.steps, steps);
        EXPECT_EQ(reused.stats.turns, fresh.Board().stats.turns);
        EXPECT_EQ(reused.stats.made, fresh.Board().stats.made);
        EXPECT_EQ(reused.stats.secondsAtLevel, fresh.Board().stats.secondsAtLevel);
        // The board's turn counter is the recording's turn count.
        ASSERT_EQ(recorded.size(), 1u);
        EXPECT_EQ(recorded.front().Turns(), reused.stats.turns);
        EXPECT_EQ(recorded.front().Ending()->value, reused.score);
    }
}

// A worker plays thousands of games on one record: the bot's games are not the
// player's, so they spend no lives and never run out of them.
TEST(Simulation, TheBotsGamesSpendNoLives) {
    HeadlessGame::Settings s;
    s.sound = false;
    s.effects = false;
    HeadlessGame game(std::move(s));
    ASSERT_TRUE(game.Ok());
    std::vector<std::string> log;
    const gt::LogSink old =
        gt::SetLogSink([&log](gt::LogKind, std::string_view line) { log.emplace_back(line); });
    for (std::uint64_t seed = 1; seed <= GameData::MaxLife + 2; ++seed)
        game.NewGame(seed);
    gt::SetLogSink(old);
    gt::WorldScope scope(game.World());
    EXPECT_EQ(Data::Inst->LifeCnt(), GameData::MaxLife);
    for (const std::string& line : log)
        EXPECT_EQ(line.find("life"), std::string::npos) << line;
}

} // namespace
