// Opening the first scene, the switch from the title to the main scene, and the
// two start-up figures.
#include "app/SceneDirector.hpp"

#include "app/Assembly.hpp"
#include "app/StartClock.hpp"
#include "platform/Log.hpp"
#include "platform/World.hpp"
#include "player/Config.hpp"
#include "player/Data.hpp"
#include "presentation/sound/SoundBridge.hpp"
#include "services/StorePage.hpp"
#include "title/TitleScene.hpp"

// The constructor opens the title or goes straight to the main scene. From the title, the play
// press defers the switch to a point between frames, where the main scene is entered, the title
// destroyed and the timing of the lobby's first frame started. Both timing coroutines wait in
// NextPresentedCo and then write their figures into this object, which is why they live in _seqs
// and are stopped with it.
SceneDirector::SceneDirector(Assembly& game, Config config) : _game(game), _config(std::move(config)) {
    switch (_config.start) {
    case Options::Scene::Default:
    case Options::Scene::Title:
        OpenTitle();
        break;
    case Options::Scene::Lobby:
        EnterMainScene();
        bridge::PlayMusic(bridge::Sound::Game_map_music, true); // the title would have started it
        break;
    case Options::Scene::Game:
        EnterMainScene();
        _game.StartGame(_config.mode);
        break;
    }
}

SceneDirector::~SceneDirector() {
    // The sequences use this object's members, so they stop before anything is torn down.
    _seqs.StopAll();
    _title.reset();
}

void SceneDirector::OpenTitle() {
    // The main scene waits behind the title, neither drawn nor taking presses.
    _game.SetShown(false);
    // Taken now and not inside the lambda, so a later post reaches the world the title was opened
    // in, whichever is current by then.
    gt::World* world = &gt::World::Current();
    TitleScene::Settings s;
    s.web = _config.web;
    s.opener = _config.opener;
    s.post = [world](std::function<void()> action) { world->Post(std::move(action)); };
    s.versionUrl = _config.services.versionUrl;
    s.storePrefix = _config.services.googleStoreUrl;
    s.storePageUrl = StorePage::PageOf(_config.services.googleStoreUrl, _config.services.packageName);
    s.version = ::Config::AppBundleVersion;
    s.waitLimit = _config.titleWaitLimit;
    s.onQuit = [this] {
        if (_config.quit) _config.quit();
    };
    s.onStart = [this] {
        // Read before the deferral, so the lobby's figure includes the wait for the switch and the
        // work of EnterMainScene.
        const auto pressed = std::chrono::steady_clock::now();
        // Between frames: the title goes, the main scene is drawn from the next frame.
        gt::World::Current().Defer([this, pressed] {
            // The order matters: the backend gets the main scene's roots first, and only then is
            // the title, whose canvas it had been given, destroyed.
            EnterMainScene();
            _title.reset();
            _seqs.Start(LobbyFirstFrameCo(pressed));
        });
    };
    _title = std::make_unique<TitleScene>(*Data::Inst, &_game.Purchases(), std::move(s));
    if (_config.setScene) _config.setScene(nullptr, _title->Canvas());
    _seqs.Start(TitleFirstFrameCo());
}

void SceneDirector::EnterMainScene() {
    _game.SetShown(true);
    _game.EnterLobby();
    if (_config.setScene) _config.setScene(_game.World(), _game.Canvas());
}

// Waits for at least one end of frame, then goes on while the presented count is unchanged:
// starting at 41, steps that present nothing leave it at 41 and do not count. Without a counter
// the first end of frame is enough.
gt::Seq SceneDirector::NextPresentedCo() {
    const std::uint64_t before = _config.presentedFrames ? _config.presentedFrames() : 0;
    do
        co_await gt::EndOfFrame();
    while (_config.presentedFrames && _config.presentedFrames() == before);
}

gt::Seq SceneDirector::TitleFirstFrameCo() {
    co_await NextPresentedCo();
    titleFirstFrameMs = startclock::SinceLoad();
    titleFirstFrameExecMs = startclock::SinceExec();
    gt::Log("Start-up: the title's first frame {:.1f} ms after the program loaded ({} ms after exec)",
            *titleFirstFrameMs,
            titleFirstFrameExecMs ? fmt::format("{:.0f}", *titleFirstFrameExecMs) : std::string("?"));
}

gt::Seq SceneDirector::LobbyFirstFrameCo(std::chrono::steady_clock::time_point pressed) {
    co_await NextPresentedCo();
    lobbyFirstFrameMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - pressed).count();
    gt::Log("Start-up: the lobby's first frame {:.1f} ms after the play press", *lobbyFirstFrameMs);
}
