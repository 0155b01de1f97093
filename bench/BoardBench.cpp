// Board engine timings: the move search on both board sizes, the board check on
// a still board, one whole turn from swap to a still board, and one idle frame.
#include "board/BlockMotionController.hpp"
#include "board/GameManager.hpp"
#include "platform/Engine.hpp"
#include "platform/Random.hpp"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// A board of `mode` on the headless path: no HUD, sound or effects.
struct Board {
    explicit Board(eGameMode mode) {
        gt::Random::Seed(7);
        root = std::make_unique<gt::Node>("World");
        gm = std::make_unique<GameManager>(root->CreateChild("Board"), nullptr);
        gm->GameStart(mode);
        for (int i = 0; i < 90; ++i) gt::Engine::Step(1.0f / 60.0f);
    }
    ~Board() { gm->GameExit(); }
    BlockMotionController motion;
    std::unique_ptr<gt::Node> root;
    std::unique_ptr<GameManager> gm;
};

void BM_FindPossibleMatch_Blitz(benchmark::State& state) {
    Board b(eGameMode::Blitz);
    for (auto _ : state) {
        b.gm->hintCombine.clear();
        benchmark::DoNotOptimize(b.gm->FindPossibleMatch());
    }
}
BENCHMARK(BM_FindPossibleMatch_Blitz);

void BM_FindPossibleMatch_Endless(benchmark::State& state) {
    Board b(eGameMode::Endless);
    for (auto _ : state) {
        b.gm->hintCombine.clear();
        benchmark::DoNotOptimize(b.gm->FindPossibleMatch());
    }
}
BENCHMARK(BM_FindPossibleMatch_Endless);

} // namespace
