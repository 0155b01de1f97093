// The main scene put together: the scene roots, every manager in the order the
// game relies on, the background, the frame read-out and the developer scene
// that starts games directly (the lobby is not part of this scene yet).
//
// Lifetime: built after the backend (and its audio) and destroyed before them,
// so textures and sounds are released while their devices exist. Members are
// declared in construction order; they are destroyed in reverse.
#pragma once
#include "board/BoardTypes.hpp"
#include "platform/Scene.hpp"

#include <memory>
#include <string>
#include <string_view>

namespace gt::ui {
class Root;
}
namespace gt {
class Audio;
class IHaptics;
class IPrefs;
class IUrlOpener;
class IWebClient;
class RecordingUrlOpener;
} // namespace gt

class AdLayer;
class AdsManager;
class AtlasManager;
class Background;
class BlitzSystem;
class BlockMotionController;
class Data;
class DevScene;
class FrameChecker;
class FxManager;
class GameManager;
class GamePause;
class GameUI;
class HapticManager;
class IAPManager;
class PurchaseDialog;
class PurchaseLedger;
class LeaderboardManager;
class Lobby;
class LocalServices;
class MoreGameManager;
class PopupContainer;
class SoundManager;
class UIManager;

class Assembly {
public:
    struct Config {
        // Folder of the player record; empty keeps the record in memory.
        std::string prefsFolder;
        // Plays the game's sounds through this device; null: no sound manager.
        gt::Audio* audio = nullptr;
        // The developer scene: the key legend at the bottom of the screen, on H.
        bool devLegend = false;
        // The backend's vibration device; null: none.
        gt::IHaptics* haptics = nullptr;
        // Effect pools; without them no effect is shown (a game plays the same).
        bool effects = true;
        // The player's store, when the caller opened it (it must outlive the
        // assembly); prefsFolder is then not used.
        gt::IPrefs* prefs = nullptr;
        // Folder of the platform services' files (the store's pending purchases,
        // the leaderboards, the game services' identity); empty: prefsFolder, and
        // with neither they are kept in memory.
        std::string servicesFolder = {};
        // Opens store pages (the catalogue's apps); null: addresses are only recorded.
        gt::IUrlOpener* urlOpener = nullptr;
        // A Blitz game's length in seconds; 0 keeps the game's own minute.
        float blitzSeconds = 0;
        // The developer keys (new games, item making, the bomb, the frame read-out).
        bool devKeys = true;
        // Each game's start spends one of the player's lives (false: bot games).
        bool spendsLives = true;
    };

    explicit Assembly(Config config);
    ~Assembly();
    Assembly(const Assembly&) = delete;
    Assembly& operator=(const Assembly&) = delete;

    gt::Node* World() const { return _world.get(); }
    gt::Node* Canvas() const { return _canvas.get(); }

    // Ends a running game and starts a new one of `mode`, as the lobby's mode buttons do.
    void StartGame(eGameMode mode);
    // The main scene starts in its lobby: the coins, the buttons, the catalogue's
    // load and the ranking button by the sign-in (once; later calls only show it).
    void EnterLobby();
    // Whether the main scene is on screen and takes presses (the title covers it).
    void SetShown(bool shown);
    ::Lobby& LobbyScreen() const { return *_lobby; }
    eGameMode Mode() const;

    // Opens "shop", "settings" or "moregames" as the lobby's buttons do; false for another name.
    bool OpenPopup(std::string_view name);
    // The same, once what the popup shows is there: the store has answered (shop),
    // the catalogue has loaded (more games). Checked before each frame.
    void OpenPopupWhenReady(std::string name);

    // Once per frame, after input and before the engine's frame: developer keys,
    // then the art raster size follows the drawn size.
    void BeforeFrame();
    // The drawable size changed: refit the camera to the running board.
    void OnResize();

    FrameChecker& Frames() const { return *_frameChecker; }
    gt::ui::Root& Interface() const { return *_interface; }
    PopupContainer& Popups() const { return *_popups; }
    LocalServices& Services() const { return *_services; }
    AdLayer& Ads() const { return *_adLayer; }
    IAPManager& Purchases() const { return *_iap; }
    MoreGameManager& MoreGames() const { return *_moreGames; }
    // The downloads and the address opener of the main scene (the title's version check uses them too).
    gt::IWebClient& Web() const { return *_web; }
    gt::IUrlOpener& UrlOpener() const;
    // The addresses asked to be opened when the assembly has no opener of its own.
    const gt::RecordingUrlOpener* RecordedUrls() const { return _recordedUrls.get(); }
    PurchaseDialog& StoreSheet() const { return *_purchaseDialog; }
    Background& Back() const { return *_background; }

private:
    void FitArtToScreen();

    Config _config;
    bool _storeAnswered = false;
    std::string _popupToOpen;
    std::unique_ptr<gt::Node> _world;
    std::unique_ptr<gt::Node> _canvas;
    gt::Node* _boardRoot = nullptr;

    std::unique_ptr<BlockMotionController> _motion;
    std::unique_ptr<gt::IPrefs> _prefs;
    std::unique_ptr<Data> _data;
    std::unique_ptr<SoundManager> _sound;
    std::unique_ptr<AtlasManager> _atlas;
    std::unique_ptr<FxManager> _fx;
    std::unique_ptr<HapticManager> _haptics;
    std::unique_ptr<LocalServices> _services;
    std::unique_ptr<LeaderboardManager> _leaderboards;
    std::unique_ptr<AdsManager> _ads;
    std::unique_ptr<PurchaseLedger> _ledger;
    std::unique_ptr<IAPManager> _iap;
    std::unique_ptr<gt::IWebClient> _web;
    std::unique_ptr<gt::RecordingUrlOpener> _recordedUrls;
    std::unique_ptr<MoreGameManager> _moreGames;
    std::unique_ptr<gt::ui::Root> _interface;
    std::unique_ptr<GameUI> _gameUI;
    std::unique_ptr<UIManager> _ui;
    std::unique_ptr<PopupContainer> _popups;
    std::unique_ptr<PurchaseDialog> _purchaseDialog;
    std::unique_ptr<::Lobby> _lobby;
    bool _lobbyEntered = false;
    std::unique_ptr<AdLayer> _adLayer;
    std::unique_ptr<BlitzSystem> _blitz;
    std::unique_ptr<GameManager> _game;
    std::unique_ptr<GamePause> _pause;

    std::unique_ptr<Background> _background;
    std::unique_ptr<FrameChecker> _frameChecker;
    std::unique_ptr<DevScene> _dev;
};
