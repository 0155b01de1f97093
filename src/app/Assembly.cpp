// Construction order of the main scene's managers, and the per-frame glue
// between the backend and the game (developer keys, art size, camera refit).
#include "app/Assembly.hpp"

#include "app/DevScene.hpp"
#include "app/SceneTuning.hpp"
#include "board/BlockMotionController.hpp"
#include "board/GameManager.hpp"
#include "flow/BlitzSystem.hpp"
#include "flow/GameUI.hpp"
#include "lobby/Lobby.hpp"
#include "platform/Assets.hpp"
#include "platform/Graphics.hpp"
#include "platform/Input.hpp"
#include "platform/Log.hpp"
#include "platform/Prefs.hpp"
#include "platform/Random.hpp"
#include "platform/headless/RecordingUrlOpener.hpp"
#include "platform/net/CurlWebClient.hpp"
#include "platform/ui/Root.hpp"
#include "player/Data.hpp"
#include "popups/AdLayer.hpp"
#include "popups/GamePause.hpp"
#include "popups/PopupContainer.hpp"
#include "popups/PurchaseDialog.hpp"
#include "popups/UIManager.hpp"
#include "presentation/atlas/AtlasManager.hpp"
#include "presentation/fx/FxManager.hpp"
#include "presentation/sound/SoundBridge.hpp"
#include "presentation/sound/SoundManager.hpp"
#include "presentation/ui/Background.hpp"
#include "presentation/ui/FrameChecker.hpp"
#include "replay/Recorder.hpp"
#include "services/HapticManager.hpp"
#include "services/LocalServices.hpp"
#include "services/MoreGameManager.hpp"
#include "services/ServiceSettings.hpp"
#include "services/ads/AdsManager.hpp"
#include "services/iap/IAPManager.hpp"
#include "services/iap/PurchaseLedger.hpp"
#include "services/leaderboard/LeaderboardManager.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Art is re-rasterised only when the drawn size moved by more than this, so a
// window being dragged larger does not rebuild the atlases every frame.
constexpr float kRasterTolerance = 0.12f;

bool FarFrom(float now, float rasterised) {
    return rasterised <= 0 || std::abs(now / rasterised - 1.0f) > kRasterTolerance;
}

} // namespace

Assembly::Assembly(Config config) : _config(std::move(config)) {
    _world = std::make_unique<gt::Node>("World");
    _canvas = std::make_unique<gt::Node>("Canvas");
    _canvas->space = gt::Space::Canvas;

    // 1. Motion tuning: the blitz system captures its values, the board reads them.
    _motion = std::make_unique<BlockMotionController>();
    scene::ApplyTuning(*_motion);

    // 2. The player record.
    gt::IPrefs* prefs = _config.prefs;
    if (!prefs) {
        if (_config.prefsFolder.empty())
            _prefs = std::make_unique<gt::MemoryPrefs>();
        else
            _prefs = std::make_unique<gt::FilePrefs>(_config.prefsFolder, "prefs.json");
        prefs = _prefs.get();
    }
    _data = std::make_unique<Data>(*prefs);
    _data->LoadGameData();

    // 3. Sound, when the backend has an audio device for it.
    if (_config.audio) _sound = std::make_unique<SoundManager>(*_config.audio);

    // 4. Sprites (textures follow once the drawn size is known, in FitArtToScreen).
    _atlas = std::make_unique<AtlasManager>();

    // 5. Effect pools, drawn in the world over the board.
    if (_config.effects) _fx = std::make_unique<FxManager>(_world->CreateChild("Fx"));

    // 6. Vibration, through the backend's device when it has one.
    _haptics = std::make_unique<HapticManager>(_config.haptics);

    // 7. The platform services of this machine, their files beside the player
    // record (or in memory with it), answering through this world's main-thread queue.
    gt::World* world = &gt::World::Current();
    const MainThreadPost post = [world](std::function<void()> action) { world->Post(std::move(action)); };
    LocalServices::Settings services;
    services.folder = !_config.servicesFolder.empty() ? _config.servicesFolder
                      : _config.prefs                 ? std::string()
                                                      : _config.prefsFolder;
    if (const char* server = std::getenv("GEMTIDE_LEADERBOARD_SERVER")) services.leaderboardServer = server;
    // A score is proven by the replay of its game, which the world's recorder holds once the game is over.
    services.replayOfGame = [] { return replay::Recorder::EndedGameTextOfWorld(); };
    _services = std::make_unique<LocalServices>(services, post);
    _leaderboards = std::make_unique<LeaderboardManager>(_services->GameServices(),
                                                         [] { return Data::Inst ? Data::Inst->Score() : 0; });
    _ads = std::make_unique<AdsManager>(_services->AdNetwork(), post,
                                        [](int min, int max) { return gt::Random::Ads().Range(min, max); });
    // Purchases: credited through the ledger kept in the player's own store. The
    // purchase service starts now (packs paid for in an earlier run but not yet
    // credited arrive as soon as it has).
    _ledger = std::make_unique<PurchaseLedger>(*prefs, *_data);
    _iap = std::make_unique<IAPManager>(_services->Store(), *_ledger);
    _iap->InitAsync([this] {
        _storeAnswered = true;
        // A shop opened before the store answered shows its prices now.
        if (_popups && _popups->ShopPopup().IsEnter) _popups->ShopPopup().RefreshPrices();
    });

    // The more-games catalogue, downloaded off the main thread from the storage
    // the settings name (the shipped folder by default).
    const ServiceSettings addresses = ServiceSettings::FromEnvironment(gt::AssetDir());
    _web = std::make_unique<gt::CurlWebClient>(addresses.web, post);
    gt::IUrlOpener* opener = _config.urlOpener;
    if (!opener) {
        _recordedUrls = std::make_unique<gt::RecordingUrlOpener>();
        opener = _recordedUrls.get();
    }
    _moreGames = std::make_unique<MoreGameManager>(*_web, *opener);
    _moreGames->StorageURL = addresses.storageUrl;
    _moreGames->GoogleStoreURL = addresses.googleStoreUrl;

    // 8. The HUD, the user-interface owner, the popups over the HUD and the
    // advertisement over everything.
    _interface = std::make_unique<gt::ui::Root>(_canvas.get());
    _interface->onPress = [](gt::ui::Widget&) { bridge::PlayEffect(bridge::Sound::Button); };
    _gameUI = std::make_unique<GameUI>(_canvas.get());
    _ui = std::make_unique<UIManager>(_gameUI.get());
    _ui->SetInterface(_interface.get());
    _popups = std::make_unique<PopupContainer>(
        *_interface, PopupServices{_data.get(), _leaderboards.get(), _ads.get(), post, _iap.get(),
                                   &_services->GameServices(), _moreGames.get()});
    _ui->SetPopupContainer(_popups.get());
    _leaderboards->onLoginChanged = [this](bool success) { _ui->SetActiveRankingBtn(success); };
    _ui->SetActiveRankingBtn(_leaderboards->LoginSuccess);
    // The sandbox store asks its question on a sheet of its own, above the popups.
    _purchaseDialog = std::make_unique<PurchaseDialog>(*_interface, _services->Store());
    // The lobby over the board's place, under the popups. The catalogue loads
    // once per run, as the lobby first starts; its popup is filled then.
    _lobby = std::make_unique<::Lobby>(*_interface, *_data);
    _ui->SetLobby(_lobby.get());
    _adLayer = std::make_unique<AdLayer>(*_interface, _services->Panel());
    _ui->SetAdPanel(&_services->Panel());
    // Unmuting music picks the track of what is on screen: a game of its mode, or the lobby.
    if (_sound)
        _sound->SetMusicContext([this] {
            MusicContext c;
            c.inGame = _game && !_game->_allBlock.empty() && !_game->GameOverDone();
            c.blitz = c.inGame && _game->_mode == eGameMode::Blitz;
            return c;
        });

    // 9. The blitz stack, with its gauge in the HUD.
    _blitz = std::make_unique<BlitzSystem>(_gameUI->Top());

    // 10. The board, under its own root in the world.
    _background = std::make_unique<Background>(_world.get());
    _ui->SetBackground(_background.get());
    _boardRoot = _world->CreateChild("Board");
    _game = std::make_unique<GameManager>(_boardRoot, _blitz.get());

    // 11. The pause, which the back key with no popup open also asks for.
    _pause = std::make_unique<GamePause>();
    _ui->onBackKeyFree = [this] { _pause->Pause(); };
    _gameUI->SetInterface(*_interface, [this] { _pause->Pause(); });
    if (_config.blitzSeconds > 0) _game->_timerMax = _config.blitzSeconds;
    _game->_spendsLives = _config.spendsLives;

    _frameChecker = std::make_unique<FrameChecker>();
    _frameChecker->SetVisible(false);
    _dev = std::make_unique<DevScene>(*this, _canvas.get(), _config.devLegend);
    FitArtToScreen();
}

Assembly::~Assembly() {
    // The board goes first, while the HUD, the blitz system and the managers it calls still exist.
    if (_game && !_game->_allBlock.empty()) _game->GameExit();
    _dev.reset();
    _ui->SetLobby(nullptr);
    _lobby.reset();
    _frameChecker.reset();
    _ui->onBackKeyFree = nullptr;
    _pause.reset();
    _game.reset();
    _ui->SetBackground(nullptr);
    _background.reset();
    _blitz.reset();
    _ui->SetAdPanel(nullptr);
    _adLayer.reset();
    _purchaseDialog.reset();
    _ui->SetPopupContainer(nullptr);
    _popups.reset();
    _ui->SetInterface(nullptr);
    _ui->SetInterface(nullptr);
    _ui.reset();
    _gameUI.reset();
    _interface.reset();
    _moreGames.reset();
    _web.reset();
    _recordedUrls.reset();
    _iap.reset();
    _ledger.reset();
    _ads.reset();
    _leaderboards.reset();
    _services.reset();
    _haptics.reset();
    _fx.reset();
}

eGameMode Assembly::Mode() const {
    return _ui->_mode;
}

void Assembly::StartGame(eGameMode mode) {
    // A board that is still up (running, or ended under its result) goes first,
    // as for a retry: straight into the next game, without the lobby's advertisement.
    if (!_game->_allBlock.empty()) _game->GameExit();
    _ui->_mode = mode;
    _ui->GameStart();
    FitArtToScreen();
}

bool Assembly::OpenPopup(std::string_view name) {
    const bool inGame = !_game->_allBlock.empty();
    if (name == "shop")
        _ui->OpenShop();
    else if (name == "settings")
        _ui->OpenSettings(inGame ? eLobbyPanelType::InGame : eLobbyPanelType::Lobby);
    else if (name == "moregames")
        _ui->OpenMoreGames();
    else
        return false;
    return true;
}

void Assembly::OpenPopupWhenReady(std::string name) {
    _popupToOpen = std::move(name);
}

void Assembly::EnterLobby() {
    if (!_lobbyEntered) {
        _lobbyEntered = true;
        _lobby->Init(_moreGames.get(), _leaderboards->LoginSuccess);
    }
    if (!_game->_allBlock.empty()) return; // a game is on: the lobby shows when it is left
    _ui->_panelType = eLobbyPanelType::Lobby;
    _lobby->SetLobbyShown(true);
}

gt::IUrlOpener& Assembly::UrlOpener() const {
    return _config.urlOpener ? *_config.urlOpener : *_recordedUrls;
}

void Assembly::SetShown(bool shown) {
    _world->SetActive(shown);
    _canvas->SetActive(shown);
}

void Assembly::BeforeFrame() {
    if (!_popupToOpen.empty()) {
        const bool ready = _popupToOpen == "shop"        ? _storeAnswered
                           : _popupToOpen == "moregames" ? !_moreGames->IsLoading()
                                                         : true;
        if (ready) OpenPopup(std::exchange(_popupToOpen, {}));
    }
    if (_config.devKeys) _dev->BeforeFrame();
    FitArtToScreen();
}

void Assembly::OnResize() {
    _gameUI->FitToScreen();
    // The game start's fit, for the new window shape.
    if (_game->_allBlock.empty()) return; // no board to fit
    if (gt::Screen::Width() <= 0) return;
    gt::Camera::Main().FitBoard(_game->mapSizeX, _game->mapSizeY);
    FitArtToScreen();
}

void Assembly::FitArtToScreen() {
    if (!gt::HasRenderer()) return;
    const float cell = gt::Camera::Main().PixelsPerUnit();
    // The canvas is drawn at its own scale (the tighter of width and height), so that
    // is the size interface art is expected at; a 9:21 or landscape window differs
    // from 9:16 in one direction only.
    const float ui = gt::Canvas::Scale();
    if (FarFrom(cell, _atlas->RasterisedCellPixels()) || FarFrom(ui, _atlas->RasterisedUiScale()))
        _atlas->Rasterise(cell, ui);
}
