// Building, stepping and summing up one headless game inside its own world.
#include "app/HeadlessGame.hpp"

#include "app/Assembly.hpp"
#include "app/Bot.hpp"
#include "app/FaultPoint.hpp"
#include "app/SceneDirector.hpp"
#include "board/GameManager.hpp"
#include "platform/Assets.hpp"
#include "platform/Log.hpp"
#include "platform/Random.hpp"
#include "platform/headless/HeadlessBackend.hpp"
#include "platform/headless/RecordedAudio.hpp"
#include "platform/headless/RecordingUrlOpener.hpp"
#include "player/Data.hpp"
#include "replay/Playback.hpp"
#include "replay/Recorder.hpp"
#include "services/ServiceSettings.hpp"

#include "services/LocalServices.hpp"

#include <fmt/format.h>

#include <filesystem>

// Builds a complete game on a headless backend inside its own world, steps it and sums it up. The
// constructor makes the backend, the player store, the audio, the assembly, the recorder or
// playback, the director and the bot in that order, as later parts use earlier ones. When the
// backend, the folder or the store fails it returns early, which leaves _game null and Ok false.
// Methods that read the world's singletons open a WorldScope on _world first, and Step runs the
// bot, then the recorder or playback, then the game within the backend's step.
HeadlessGame::HeadlessGame(Settings settings) : _settings(std::move(settings)) {
    gt::WorldScope scope(_world);
    // A recording decides the mode, seed, window, Blitz length and scene, whatever the caller
    // asked for; bot, script and popup are dropped, since their input would mix with the recorded
    // one.
    if (const auto& r = _settings.playback) {
        _settings.mode = r->mode == replay::Mode::Endless ? Options::Mode::Endless : Options::Mode::Blitz;
        _settings.seed = r->seed;
        _settings.bot = false;
        _settings.script.reset();
        // The window it was played in, so the interface lies where it lay.
        _settings.width = r->screenWidth;
        _settings.height = r->screenHeight;
        _settings.blitzSeconds = r->settings.blitzSeconds;
        _settings.scene = Options::Scene::Game;
        _settings.popup.clear();
    }
    gt::HeadlessBackend::Options ho;
    // A width of 0 keeps the backend's own size, height included.
    if (_settings.width > 0) {
        ho.width = _settings.width;
        ho.height = _settings.height;
    }
    ho.tempPrefsFolder = _settings.tempPrefs;
    ho.drawing = _settings.drawing;
    _backend = std::make_unique<gt::HeadlessBackend>(ho);
    if (!_backend->Ok()) return;
    if (_settings.script) _backend->SetScript(std::move(*_settings.script));

    std::string folder = _backend->PrefsFolder();
    if (!_settings.prefsDir.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(_settings.prefsDir, ec);
        if (ec) {
            gt::Log("gemtide: cannot make the folder {}: {}", _settings.prefsDir, ec.message());
            return;
        }
        folder = _settings.prefsDir;
    }
    _store = OpenPlayerStore(folder, eStoreUse::Own);
    if (!_store.error.empty()) {
        gt::Log("gemtide: {}", _store.error);
        return;
    }

    // Seeded before the assembly exists, so whatever is drawn while it is being built already
    // follows the seed.
    gt::Random::Seed(_settings.seed);
    if (_settings.sound) _audio = std::make_unique<gt::RecordedAudio>();
    Assembly::Config config;
    config.prefs = _store.prefs.get();
    // The record's folder (--temp-prefs, --prefs-dir) holds the services' files too; else they are in memory.
    config.servicesFolder = folder;
    config.audio = _audio.get();
    config.devLegend = false;
    config.effects = _settings.effects;
    config.blitzSeconds = _settings.blitzSeconds;
    // The bot's games are not the player's: they spend no lives, however many it plays.
    config.spendsLives = !_settings.bot;
    config.haptics = &_backend->Haptics();
    _game = std::make_unique<Assembly>(config);
    InstallFaultPoint(*_game, _settings.faultPoint);
    // The recorder or the playback watches the board before its first game starts.
    GameManager& board = *GameManager::Inst;
    // Playback goes first: a game being played back is not recorded again.
    if (_settings.playback) {
        board._timerMax = _settings.playback->settings.blitzSeconds;
        _playback = std::make_unique<replay::Playback>(board, *_settings.playback, _settings.maxSteps);
    } else if (_settings.recorded) {
        _recorder = std::make_unique<replay::Recorder>(board, _settings.recorded);
    }
    SceneDirector::Config scenes;
    scenes.start = _settings.scene;
    scenes.mode = _settings.mode == Options::Mode::Endless ? eGameMode::Endless : eGameMode::Blitz;
    scenes.web = &_game->Web();
    scenes.opener = &_game->UrlOpener();
    scenes.services = ServiceSettings::FromEnvironment(gt::AssetDir());
    scenes.titleWaitLimit = _settings.titleWaitLimit;
    // This callback and quit both hold this, so the object must stay where it was built while the
    // director lives.
    scenes.setScene = [this](const gt::Node* w, const gt::Node* c) { _backend->SetScene(w, c); };
    scenes.quit = [this] { _quitAsked = true; };
    _director = std::make_unique<SceneDirector>(*_game, std::move(scenes));
    if (_settings.bot) _bot = std::make_unique<Bot>(board, _settings.botStrategy);
    if (!_settings.popup.empty()) _game->OpenPopupWhenReady(_settings.popup);
}

// Drops the old bot and makes a new one, so its gesture and its turn count start afresh, and seeds
// before StartGame so the new game runs on the given seed. The mode is the one in the settings,
// not one passed to StartGame since.
void HeadlessGame::NewGame(std::uint64_t seed) {
    if (!Ok()) return;
    gt::WorldScope scope(_world);
    _bot.reset();
    gt::Random::Seed(seed);
    _game->StartGame(_settings.mode == Options::Mode::Endless ? eGameMode::Endless : eGameMode::Blitz);
    if (_settings.bot) _bot = std::make_unique<Bot>(*GameManager::Inst, _settings.botStrategy);
}

// Takes the parts down against the order of building. The bot, recorder and playback were given
// the board and go before the assembly; the assembly was given the store and the audio as plain
// pointers, so both must outlive it. The scope is opened first because GameManager::Inst is read
// in this world.
HeadlessGame::~HeadlessGame() {
    gt::WorldScope scope(_world);
    _bot.reset();
    // A game still running is left, and so recorded, while the board exists.
    if (_recorder && GameManager::Inst && !GameManager::Inst->_allBlock.empty())
        GameManager::Inst->GameExit();
    _recorder.reset();
    _playback.reset();
    _director.reset();
    _game.reset();
    _audio.reset();
    _store = {};
    _backend.reset();
}

// Returns a reference, so the empty answer needs a static vector; a reference to real entries is
// valid only as long as the game.
const std::vector<std::string>& HeadlessGame::OpenedUrls() const {
    static const std::vector<std::string> none;
    const gt::RecordingUrlOpener* urls = _game ? _game->RecordedUrls() : nullptr;
    return urls ? urls->opened : none;
}

bool HeadlessGame::Ok() const {
    return _backend && _backend->Ok() && _game;
}

void HeadlessGame::Step(bool draw) {
    if (!Ok()) return;
    _backend->Step(
        [this] {
            // The step's input is complete once the bot has played; the recorder
            // takes it (or the playback puts the recorded one in its place)
            // before anything reads it.
            if (_bot) _bot->BeforeFrame();
            if (_recorder) _recorder->BeforeStep();
            if (_playback) _playback->BeforeStep();
            _game->BeforeFrame();
        },
        draw ? gt::HeadlessBackend::Draw::Yes : gt::HeadlessBackend::Draw::No);
}

// This is the backend's folder, also when the record was opened in prefsDir.
const std::string& HeadlessGame::PrefsFolder() const {
    return _backend->PrefsFolder();
}

// Unlike NewGame it neither seeds nor replaces the bot.
void HeadlessGame::StartGame(eGameMode mode) {
    gt::WorldScope scope(_world);
    if (_game) _game->StartGame(mode);
}

// Needs a built game, as the instance is dereferenced here.
GameManager& HeadlessGame::Board() {
    gt::WorldScope scope(_world);
    return *GameManager::Inst;
}

bool HeadlessGame::SavePng(const std::string& path) const {
    return _backend && _backend->SavePng(path);
}

// Flags are printed as 1 or 0, and a game that was not built gives an empty string.
std::string HeadlessGame::PlayerLine() {
    gt::WorldScope scope(_world);
    if (!Ok()) return {};
    int music = 0;
    for (const std::string& clip : _audio->PlayingClipNames())
        if (clip.find("music") != std::string::npos) ++music;
    const Data& d = *Data::Inst;
    return fmt::format(
        "coins={} bgmMute={} sfxMute={} hapticOff={} musicPlaying={} pendingPurchases={} name={}",
        d.CoinCnt(), d.IsBgmMute() ? 1 : 0, d.IsSfxMute() ? 1 : 0, d.IsHapticOff() ? 1 : 0, music,
        _game->Services().Store().PendingPurchases().size(),
        _game->Services().GameServices().LocalUserName());
}

bool HeadlessGame::Ended() {
    gt::WorldScope scope(_world);
    return GameManager::Inst && GameManager::Inst->ResultOpened();
}

// Score and moves read 0 without player data, and turns reads 0 without a bot; after NewGame turns
// counts only the new bot's.
std::string HeadlessGame::Summary() {
    const bool ended = Ended();
    gt::WorldScope scope(_world);
    return fmt::format("score={} moves={} turns={} ended={}", Data::Inst ? Data::Inst->Score() : 0,
                       Data::Inst ? Data::Inst->MoveCount() : 0, _bot ? _bot->Turns() : 0, ended ? 1 : 0);
}
