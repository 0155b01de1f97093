// The lobby: the lives with their refill countdown and the add-life button, the
// coins, the two mode buttons, and the ranking, settings, shop and more-games
// buttons, over the sea backdrop. Every frame (in the lobby and during games) it
// runs the life clock; the busy overlay and the life that flies to the counter
// live here too. It answers UIManager through LobbyView.
//
// Lifetime: builds its widgets in layers of the interface (which owns them); the
// interface, the player record and the UI manager must outlive it. It registers
// its coin listener with the record and removes it when destroyed.
#pragma once
#include "lobby/LifeFlight.hpp"
#include "platform/Behaviour.hpp"
#include "player/GameData.hpp"
#include "popups/LobbyView.hpp"
#include "presentation/ui/AutoDisable.hpp"
#include "presentation/ui/LoadingPanel.hpp"

#include <cstdint>
#include <memory>

namespace gt::ui {
class Button;
class Picture;
class Root;
class Text;
class Widget;
} // namespace gt::ui

class Data;
class MoreGameManager;

class Lobby : public LobbyView, public gt::Behaviour {
public:
    // Above the HUD, under the popups: the lobby screen. The flying life passes
    // over the popups it leaves; the busy overlay covers everything but an ad.
    static constexpr int LayerOrder = 10;
    static constexpr int BackdropOrder = -50;
    static constexpr int FlightOrder = 150;
    static constexpr int LoadingOrder = 500;

    Lobby(gt::ui::Root& ui, Data& data);
    ~Lobby() override;
    Lobby(const Lobby&) = delete;
    Lobby& operator=(const Lobby&) = delete;

    // The lobby's start in the main scene: the coin text and its listener, the
    // buttons, the catalogue load (the more-games button shows once it is ready;
    // `catalogue` may be null) and the ranking button by the sign-in. The lobby
    // is built hidden; SetLobbyShown(true) shows it.
    void Init(MoreGameManager* catalogue, bool loginSuccess);

    // The life clock, every frame.
    void Update() override;

    // The coin text ("1,234"); the record's coin listener.
    void SetCoinCountText(std::int32_t value);

    // ---- LobbyView ----
    void SetLobbyShown(bool shown) override;
    void MoveGetRewardItem(const gt::ui::Widget& from) override;
    void SetLoadingPanelActive(bool isActive) override;
    void SetActiveRankingBtn(bool isActive) override;

    bool Shown() const { return _shown; }
    bool CatalogueReady() const { return _catalogueReady; }
    LifeFlight& Flight() { return *_flight; }

    // The widgets, by the names the game's rules give them.
    gt::ui::Text* _lifeCntTxt = nullptr;
    gt::ui::Text* _lifeTimeTxt = nullptr;
    gt::ui::Button* _lifeAddBtn = nullptr;
    gt::ui::Widget* _coinRoot = nullptr;
    gt::ui::Text* _coinCntTxt = nullptr;
    gt::ui::Button* _coinAddBtn = nullptr; // the "+" on the coin display: the shop too
    gt::ui::Button* _coinShopBtn = nullptr;
    gt::ui::Button* _settingBtn = nullptr;
    gt::ui::Button* _moreGamesBtn = nullptr;
    gt::ui::Button* _rankingBtn = nullptr;
    gt::ui::Button* _infinityModeBtn = nullptr;
    gt::ui::Button* _timeModeBtn = nullptr;
    gt::ui::Widget* _lobbyPanel = nullptr;
    gt::ui::Widget* _livesRoot = nullptr;
    gt::ui::Widget* _backdrop = nullptr;
    gt::ui::Widget* _loadingPanel = nullptr;
    gt::ui::Picture* _rewardTr_Life = nullptr; // the life counter's heart: where a life flies to

private:
    void Build();
    void BuildCounters(gt::ui::Widget& layer);
    void BuildModes(gt::ui::Widget& panel);
    void BuildBar(gt::ui::Widget& panel);
    void BuildLoading();
    void ArrangeBar();
    void ShowLifeTexts(std::int32_t lives, bool full, UtcTicks remaining);

    gt::ui::Root& _ui;
    Data& _data;
    bool _shown = false;
    bool _catalogueReady = false;
    bool _inited = false;
    std::unique_ptr<LifeFlight> _flight;
    std::unique_ptr<LoadingPanel> _spinner;
    // The "+1" over the counter when a life arrives, gone after a second.
    gt::ui::Text* _lifePlus = nullptr;
    std::unique_ptr<AutoDisable> _lifePlusOff;
    // What the texts show now, so a still lobby formats nothing.
    std::int32_t _shownLives = -1000;
    std::int64_t _shownSeconds = -1;
    bool _shownFull = false;
};
