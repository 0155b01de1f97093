// Backend set-up, the frame loop of each run and the headless summary.
#include "app/Runners.hpp"

#include "app/Assembly.hpp"
#include "app/Bot.hpp"
#include "app/FaultPoint.hpp"
#include "app/HeadlessGame.hpp"
#include "app/PlayerStore.hpp"
#include "app/ReplayFiles.hpp"
#include "app/SceneDirector.hpp"
#include "board/GameManager.hpp"
#include "platform/Assets.hpp"
#include "platform/FileSystem.hpp"
#include "platform/Log.hpp"
#include "platform/Random.hpp"
#include "platform/sdl/SdlAudio.hpp"
#include "platform/sdl/SdlBackend.hpp"
#include "platform/sdl/SdlUrlOpener.hpp"
#include "player/Data.hpp"
#include "replay/Recorder.hpp"

#include <filesystem>
#include <fmt/format.h>
#include <optional>
#include <ostream>
#include <random>

namespace {

std::uint64_t FreshSeed() {
    std::random_device rd;
    return (static_cast<std::uint64_t>(rd()) << 32) ^ rd();
}

} // namespace

int RunWindow(const Options& o) {
    // The record first: a second copy of the game stops here, before any window opens.
    PlayerStore store = OpenPlayerStore(gt::SdlBackend::UserPrefsFolder(),
                                        o.tempPrefs ? eStoreUse::MemoryCopy : eStoreUse::Own);
    if (!store.error.empty()) {
        gt::Log("gemtide: {}", store.error);
        return 1;
    }

    gt::SdlBackend::Options so;
    if (o.width > 0) {
        so.width = o.width;
        so.height = o.height;
    }
    so.vsync = o.vsync;
    so.maxFps = o.maxFps;
    so.quitAfterSeconds = o.quitAfter;
    gt::SdlBackend backend(so);
    if (!backend.Ok()) return 1;

    const std::uint64_t seed = o.seed ? *o.seed : FreshSeed();
    gt::Random::Seed(seed);
    gt::Log("Seed {}", seed);

    gt::SdlAudio audio;
    gt::SdlUrlOpener urls;
    int turns = 0;
    {
        Assembly::Config config;
        config.prefs = store.prefs.get();
        // The services keep their files beside the record; a copy in memory saves nothing.
        if (!o.tempPrefs) config.servicesFolder = gt::SdlBackend::UserPrefsFolder();
        config.urlOpener = &urls;
        config.audio = &audio;
        config.haptics = backend.Haptics();
        config.effects = o.effects;
        config.devLegend = o.dev;
        config.blitzSeconds = static_cast<float>(o.blitzSeconds);
        config.devKeys = o.dev;
        Assembly game(config);
        InstallFaultPoint(game, o.faultPoint);
        // Every game is recorded: the last ones are kept in the data folder, and
        // with --record each goes to its own file too. The recorder watches the
        // board before the first game can start.
        const std::string kept = replayfiles::FolderIn(backend.PrefsFolder());
        int recordedGames = 0;
        replay::Recorder recorder(*GameManager::Inst, [&](const replay::Replay& r) {
            if (!kept.empty()) replayfiles::KeepRecent(kept, r);
            if (!o.record.empty()) replayfiles::Save(replayfiles::NumberedPath(o.record, ++recordedGames), r);
        });
        SceneDirector::Config scenes;
        scenes.start = o.StartScene();
        scenes.mode = o.GameMode();
        scenes.web = &game.Web();
        scenes.opener = &game.UrlOpener();
        scenes.services = ServiceSettings::FromEnvironment(gt::AssetDir());
        scenes.setScene = [&backend](const gt::Node* w, const gt::Node* c) { backend.SetScene(w, c); };
        scenes.quit = [&backend] { backend.Quit(); };
        scenes.presentedFrames = [&backend] { return backend.FramesPresented(); };
        SceneDirector director(game, std::move(scenes));
        if (!o.popup.empty()) game.OpenPopupWhenReady(o.popup);
        std::optional<Bot> bot;
        if (o.bot) bot.emplace(*GameManager::Inst);
        backend.Run(
            [&] {
                // The step's input is complete once the bot has played; the
                // recorder takes it before anything reads it.
                if (bot) bot->BeforeFrame();
                recorder.BeforeStep();
                game.BeforeFrame();
            },
            [&] { game.OnResize(); });
        if (bot) turns = bot->Turns();
        // A game still on the board is left, and recorded so, while the recorder listens.
        if (!GameManager::Inst->_allBlock.empty()) GameManager::Inst->GameExit();
    }
    gt::Log("Window closed after {} frames ({} steps){}", backend.FramesRun(), backend.StepsRun(),
            o.bot ? fmt::format(", the bot played {} turns", turns) : std::string());
    return 0;
}

int RunHeadless(const Options& o, std::ostream& out) {
    HeadlessGame::Settings settings;
    settings.mode = o.mode;
    settings.seed = o.seed.value_or(1);
    settings.bot = o.bot;
    settings.width = o.width;
    settings.height = o.height;
    settings.tempPrefs = o.tempPrefs;
    settings.effects = o.effects;
    settings.prefsDir = o.prefsDir;
    settings.popup = o.popup;
    settings.faultPoint = o.faultPoint;
    settings.blitzSeconds = static_cast<float>(o.blitzSeconds);
    settings.scene = o.StartScene();
    // Only a run that keeps pictures draws: the rest plays the same game without art.
    settings.drawing = o.draw || !o.screenshot.empty() || o.screenshotEvery > 0;
    if (!o.script.empty()) {
        const gt::FileRead read = gt::ReadRegularFile(gt::FileSystem::Real(), o.script);
        if (read.status != gt::FileRead::Status::Ok) {
            gt::Log("Cannot read the script {}: it {}", o.script, read.problem);
            return 2;
        }
        std::string error;
        settings.script = gt::InputScript::Parse(read.text, &error);
        if (!settings.script) {
            gt::Log("{}: {}", o.script, error);
            return 2;
        }
    }
    // Where the pictures go is checked before the run, not found out after it.
    std::string problem;
    if (!o.screenshot.empty() && !gt::CanWriteFile(o.screenshot, &problem)) {
        gt::Log("Cannot write the screenshot {}: {}", o.screenshot, problem);
        return 2;
    }
    if (o.screenshotEvery) {
        std::error_code ec;
        std::filesystem::create_directories(o.screenshotDir, ec);
        if (ec) {
            gt::Log("Cannot make the folder {}: {}", o.screenshotDir, ec.message());
            return 2;
        }
        const auto first = (std::filesystem::path(o.screenshotDir) / "frame_000000.png").string();
        if (!gt::CanWriteFile(first, &problem)) {
            gt::Log("Cannot write screenshots into {}: {}", o.screenshotDir, problem);
            return 2;
        }
    }

    int recordedGames = 0;
    bool recordOk = true;
    if (!o.record.empty())
        settings.recorded = [&o, &recordedGames, &recordOk](const replay::Replay& r) {
            recordOk = replayfiles::Save(replayfiles::NumberedPath(o.record, ++recordedGames), r) && recordOk;
        };

    std::optional<HeadlessGame> holder;
    holder.emplace(std::move(settings));
    HeadlessGame& game = *holder;
    if (!game.Ok()) return 1;
    bool ok = true;
    std::uint64_t frames = o.HeadlessFrames();
    if (frames == 0 && !o.screenshot.empty()) frames = 1; // a screenshot needs a drawn frame
    for (std::uint64_t f = 0; f < frames; ++f) {
        // The game's result ends the run early: one more frame shows it, drawn.
        const bool ended = game.Ended();
        const bool last = f + 1 == frames || ended;
        const bool dump = o.screenshotEvery && f % o.screenshotEvery == 0;
        game.Step(o.draw || dump || (last && !o.screenshot.empty()));
        if (game.QuitAsked()) {
            gt::Log("The game quit after {} frames", f + 1);
            break;
        }
        if (dump) {
            const auto path = std::filesystem::path(o.screenshotDir) / fmt::format("frame_{:06}.png", f);
            ok = game.SavePng(path.string()) && ok;
        }
        if (ended) break;
    }
    if (!o.screenshot.empty()) ok = game.SavePng(o.screenshot) && ok;
    out << game.Summary() << '\n';
    if (o.printPlayer) out << game.PlayerLine() << '\n';
    out.flush();
    holder.reset(); // a game still running is recorded as left
    return ok && recordOk ? 0 : 1;
}
