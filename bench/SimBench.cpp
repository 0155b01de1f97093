// Whole simulated games, as gemtide-sim plays them: the bot plays one game per
// iteration on a worker's board (no drawing, effects or sound) from its start to
// the end of its end sequence. The figure to watch is CPU time per game; a
// 60-s Blitz game must stay under 10 ms.
#include "app/Simulation.hpp"

#include <benchmark/benchmark.h>

namespace {

void SimGame(benchmark::State& state, Options::Mode mode) {
    sim::Player player(mode, Bot::Strategy::Simple);
    if (!player.Ok()) {
        state.SkipWithError("no board");
        return;
    }
    std::uint64_t game = 0, steps = 0, unfinished = 0;
    for (auto _ : state) {
        const sim::GameResult r = player.Play(sim::GameSeed(99, game++));
        steps += r.steps;
        unfinished += r.ended ? 0 : 1;
        benchmark::DoNotOptimize(r.score);
    }
    const double perGame = static_cast<double>(steps) / static_cast<double>(game);
    state.counters["steps/game"] = perGame;
    state.counters["game s"] = perGame / 60.0;
    // Simulated seconds per second of CPU.
    state.counters["x real time"] =
        benchmark::Counter(static_cast<double>(steps) / 60.0, benchmark::Counter::kIsRate);
    if (unfinished) state.SkipWithError("a game did not end within the simulator's cap");
}
void BM_SimGame_Blitz(benchmark::State& state) {
    SimGame(state, Options::Mode::Blitz);
}
void BM_SimGame_Endless(benchmark::State& state) {
    SimGame(state, Options::Mode::Endless);
}
BENCHMARK(BM_SimGame_Blitz)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_SimGame_Endless)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

} // namespace
