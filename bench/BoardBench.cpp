// Board engine timings: the move search on both board sizes, the board check on
// a still board, one whole turn from the swap to a still board, and one frame
// of the idle game scene (updates only, and with the off-screen drawing).
#include "app/Assembly.hpp"
#include "app/Bot.hpp"
#include "board/BlockMotionController.hpp"
#include "board/GameManager.hpp"
#include "platform/Engine.hpp"
#include "platform/Frame.hpp"
#include "platform/Random.hpp"
#include "platform/headless/HeadlessBackend.hpp"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr float Dt = 1.0f / 60.0f;

// A board of `mode` alone: no HUD, sound or effects, so only the board's own work is timed.
struct Board {
    explicit Board(eGameMode mode) {
        gt::Random::Seed(7);
        root = std::make_unique<gt::Node>("World");
        gm = std::make_unique<GameManager>(root->CreateChild("Board"), nullptr);
        gm->GameStart(mode);
        for (int i = 0; i < 90; ++i)
            gt::Engine::Step(Dt);
    }
    ~Board() { gm->GameExit(); }
    BlockMotionController motion;
    std::unique_ptr<gt::Node> root;
    std::unique_ptr<GameManager> gm;
};

void MoveSearch(benchmark::State& state, eGameMode mode) {
    Board b(mode);
    for (auto _ : state) {
        b.gm->hintCombine.clear();
        benchmark::DoNotOptimize(b.gm->FindPossibleMatch());
    }
    state.counters["moves"] = b.gm->_matchCnt;
}
void BM_FindPossibleMatch_Blitz(benchmark::State& state) {
    MoveSearch(state, eGameMode::Blitz);
}
void BM_FindPossibleMatch_Endless(benchmark::State& state) {
    MoveSearch(state, eGameMode::Endless);
}
BENCHMARK(BM_FindPossibleMatch_Blitz);
BENCHMARK(BM_FindPossibleMatch_Endless);

// The board check on a still Blitz board: a group for every block, one removal
// run per group, all reporting "nothing" when their one frame has passed.
void BM_AllInspectNoMatch_StillBoard(benchmark::State& state) {
    Board b(eGameMode::Blitz);
    int reports = 0;
    for (auto _ : state) {
        b.gm->Run(b.gm->AllInspectNoMatch([&reports](bool noMatch) { reports += noMatch; }));
        gt::Frame::Begin(Dt);
        gt::RunSequences();
    }
    if (reports != static_cast<int>(state.iterations()))
        state.SkipWithError("a check did not finish in its frame");
}
BENCHMARK(BM_AllInspectNoMatch_StillBoard);

// One turn: a swap that lines something up, through removals, falls, refills and
// chains, to the still board and the next move search; every frame stepped.
void BM_FullTurn_Blitz(benchmark::State& state) {
    Board b(eGameMode::Blitz);
    GameManager& gm = *b.gm;
    Bot bot(gm);
    long frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        gm._timer = 1e9f; // the countdown never ends the game here
        Bot::Swap swap;
        if (!bot.ChooseSwap(swap)) {
            gm.GameStart(eGameMode::Blitz);
            for (int i = 0; i < 90; ++i)
                gt::Engine::Step(Dt);
            state.ResumeTiming();
            continue;
        }
        state.ResumeTiming();
        Block* picked = gm.currMap(swap.from.x, swap.from.y);
        gm._state = eState::Moving;
        gm._currSelectBlock = picked;
        picked->_isSelect = true;
        const gt::Vector3 offset{static_cast<float>(swap.from.x - swap.to.x) * 1.5f,
                                 static_cast<float>(swap.from.y - swap.to.y) * 1.5f, 0};
        gm.Run(gm.SwitchBlocks(offset));
        while (gm._state != eState::Idle) {
            gt::Engine::Step(Dt);
            ++frames;
        }
    }
    state.counters["frames/turn"] =
        benchmark::Counter(static_cast<double>(frames) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_FullTurn_Blitz)->Unit(benchmark::kMicrosecond);

// The whole game scene (HUD, effects, atlas, background, the board) idling in a
// Blitz game: one frame of updates only, and one drawn into the off-screen surface.
void IdleFrame(benchmark::State& state, gt::HeadlessBackend::Draw draw) {
    gt::Random::Seed(11);
    gt::HeadlessBackend backend;
    {
        Assembly game({"", nullptr, false});
        backend.SetScene(game.World(), game.Canvas());
        game.StartGame(eGameMode::Blitz);
        for (int i = 0; i < 120; ++i)
            backend.Step({}, gt::HeadlessBackend::Draw::No);
        GameManager::Inst->_timer = 1e9f;
        for (auto _ : state)
            backend.Step([&game] { game.BeforeFrame(); }, draw);
        if (draw == gt::HeadlessBackend::Draw::Yes && !backend.Ok())
            state.SkipWithError("no off-screen renderer");
    }
}
void BM_IdleFrame_UpdateOnly(benchmark::State& state) {
    IdleFrame(state, gt::HeadlessBackend::Draw::No);
}
void BM_IdleFrame_Drawn(benchmark::State& state) {
    IdleFrame(state, gt::HeadlessBackend::Draw::Yes);
}
BENCHMARK(BM_IdleFrame_UpdateOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IdleFrame_Drawn)->Unit(benchmark::kMicrosecond);

} // namespace
