// What a popup costs a frame: the whole game scene idling in a Blitz game drawn
// into the off-screen surface, bare and with a popup open over it (the pause,
// and the result with its new-record badge), first with the same game running
// under the popup, then as the game leaves it (the pause stops the game's clock,
// the result comes after the game's end); and one popup opened and closed.
#include "app/Assembly.hpp"
#include "board/GameManager.hpp"
#include "platform/Input.hpp"
#include "platform/Random.hpp"
#include "platform/Render.hpp"
#include "platform/World.hpp"
#include "platform/headless/HeadlessBackend.hpp"
#include "player/Data.hpp"
#include "popups/PopupContainer.hpp"

#include <benchmark/benchmark.h>

#include <functional>

namespace {

enum class Over { Nothing, Pause, Result, PausedGame, EndedGame };

void SceneFrame(benchmark::State& state, Over over, bool retained) {
    gt::Random::Seed(11);
    gt::HeadlessBackend::Options options;
    options.retained = retained;
    gt::HeadlessBackend backend(options);
    {
        Assembly game({"", nullptr, false});
        backend.SetScene(game.World(), game.Canvas());
        game.StartGame(eGameMode::Blitz);
        for (int i = 0; i < 120; ++i)
            backend.Step({}, gt::HeadlessBackend::Draw::No);
        GameManager::Inst->_timer = 1e9f;
        PopupContainer& popups = game.Popups();
        if (over == Over::Pause || over == Over::PausedGame) popups.PausePopup().Enter([] {}, [] {});
        // What the pause does to the game: its clock, sequences and tweens stand still.
        if (over == Over::PausedGame) gt::World::Current().SetGamePaused(true);
        // A game that has ended: the board takes no input and shows no hint.
        if (over == Over::EndedGame) {
            GameManager::Inst->isGameEnd = true;
            GameManager::Inst->ShowHint(false);
            GameManager::Inst->hintCombine.clear();
        }
        if (over == Over::Result || over == Over::EndedGame) {
            Data::Inst->SetScore(128450);
            popups.ResultPopup().Enter(false);
            popups.ResultPopup().ShowNewRecord();
        }
        // The popup settles (its panel in place, its art at its exact size) before timing.
        for (int i = 0; i < 90; ++i)
            backend.Step([&game] { game.BeforeFrame(); });
        long whole = 0, pixels = 0, sprites = 0;
        for (auto _ : state) {
            backend.Step([&game] { game.BeforeFrame(); });
            const gt::Renderer::Stats& s = backend.GetRenderer()->LastFrameStats();
            whole += s.wholeFrame ? 1 : 0;
            pixels += s.wholeFrame ? gt::Screen::Width() * gt::Screen::Height() : s.regionPixels;
            sprites += s.sprites;
        }
        if (!backend.Ok()) state.SkipWithError("no off-screen renderer");
        const auto perFrame = [&state](long n) {
            return benchmark::Counter(static_cast<double>(n) / static_cast<double>(state.iterations()));
        };
        // How much of the window each frame drew again, and how many sprites.
        state.counters["whole"] = perFrame(whole);
        state.counters["pixels"] = perFrame(pixels);
        state.counters["sprites"] = perFrame(sprites);
    }
}
// Drawn as the window draws (only what changed), and drawn whole (screenshots).
void BM_SceneFrame_Board(benchmark::State& state) {
    SceneFrame(state, Over::Nothing, true);
}
void BM_SceneFrame_PausePopup(benchmark::State& state) {
    SceneFrame(state, Over::Pause, true);
}
void BM_SceneFrame_ResultPopup(benchmark::State& state) {
    SceneFrame(state, Over::Result, true);
}
void BM_SceneFrame_PausePopupOverPausedGame(benchmark::State& state) {
    SceneFrame(state, Over::PausedGame, true);
}
void BM_SceneFrame_ResultPopupOverEndedGame(benchmark::State& state) {
    SceneFrame(state, Over::EndedGame, true);
}
void BM_SceneFrameWhole_Board(benchmark::State& state) {
    SceneFrame(state, Over::Nothing, false);
}
void BM_SceneFrameWhole_PausePopup(benchmark::State& state) {
    SceneFrame(state, Over::Pause, false);
}
BENCHMARK(BM_SceneFrame_Board)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SceneFrame_PausePopup)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SceneFrame_ResultPopup)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SceneFrame_PausePopupOverPausedGame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SceneFrame_ResultPopupOverEndedGame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SceneFrameWhole_Board)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SceneFrameWhole_PausePopup)->Unit(benchmark::kMicrosecond);

// Opening the booster question and closing it again through its answer, without drawing.
void BM_PopupOpenClose(benchmark::State& state) {
    gt::HeadlessBackend backend;
    {
        Assembly game({"", nullptr, false});
        backend.SetScene(game.World(), game.Canvas());
        AskUseBoosterPopup& ask = game.Popups().AskUseBoosterPopup();
        int answers = 0;
        for (auto _ : state) {
            ask.Enter(
                "INFO", "DO YOU WAND TO USE THE BOMB ITEM?", [&answers] { ++answers; },
                [&answers] { ++answers; });
            ask._okBtn->Click();
        }
        benchmark::DoNotOptimize(answers);
    }
}
BENCHMARK(BM_PopupOpenClose)->Unit(benchmark::kMicrosecond);

} // namespace
