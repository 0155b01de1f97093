// `gemtide --replay FILE --watch`: the recorded game played back in the window,
// at the game's own pace, with the same verdict as the headless playback. The
// window's own pointer and keys are ignored; closing the window stops it.
#include "app/Assembly.hpp"
#include "app/Runners.hpp"
#include "board/GameManager.hpp"
#include "platform/Random.hpp"
#include "platform/sdl/SdlAudio.hpp"
#include "platform/sdl/SdlBackend.hpp"
#include "replay/Playback.hpp"

#include <fmt/format.h>

#include <ostream>

int WatchReplay(const Options& o, const replay::Replay& r, std::ostream& out) {
    gt::SdlBackend::Options so;
    if (o.width > 0) {
        so.width = o.width;
        so.height = o.height;
    }
    so.vsync = o.vsync;
    so.quitAfterSeconds = o.quitAfter;
    so.title = fmt::format("Gemtide replay: {}", o.replay);
    gt::SdlBackend backend(so);
    if (!backend.Ok()) return 2;
    gt::Random::Seed(r.seed);

    gt::SdlAudio audio;
    replay::Playback::Outcome result;
    {
        Assembly::Config config;
        // The player's record stays untouched: a replay keeps its record in memory.
        config.audio = &audio;
        config.haptics = backend.Haptics();
        config.effects = o.effects;
        config.devLegend = false;
        Assembly game(config);
        backend.SetScene(game.World(), game.Canvas());
        GameManager& board = *GameManager::Inst;
        board._timerMax = r.settings.blitzSeconds;
        replay::Playback playback(board, r);
        game.StartGame(r.mode == replay::Mode::Endless ? eGameMode::Endless : eGameMode::Blitz);
        // A few seconds on the final board before the window closes by itself.
        std::uint64_t stepsAfterEnd = 0;
        backend.Run(
            [&] {
                playback.BeforeStep();
                game.BeforeFrame();
                if (playback.Done() && ++stepsAfterEnd > 3 * 60) backend.Quit();
            },
            [&] { game.OnResize(); });
        result = playback.Result();
        if (!playback.Done()) {
            out << fmt::format("{}: the window was closed before the replay ended\n", o.replay);
            return 0;
        }
    }
    return ReportReplay(o, r, result, out);
}
