// The main scene's user-interface owner: the stack of open popups (board input
// waits while it is not empty), the popups themselves, the in-game HUD, the back
// key, and the switch between the lobby and a game. The lobby itself comes
// later; for now a game starts and ends here directly.
//
// Lifetime: the first instance of a world becomes Inst until destroyed. It does
// not own the HUD, the popups or the ad panel; each must outlive it or be unset first.
// Inst contract: per world, optional (board tests run without one); every caller
// checks it, and without it no popup is open.
#pragma once
#include "board/BoardTypes.hpp"
#include "board/BoardView.hpp"
#include "platform/Behaviour.hpp"
#include "platform/World.hpp"
#include "popups/LobbyPanelType.hpp"
#include "popups/LobbyView.hpp"

#include <cstdint>
#include <functional>
#include <vector>

namespace gt::ui {
class Root;
class Widget;
} // namespace gt::ui

class AdPanel;
class APopup;
class Background;
class GameUI;
class PopupContainer;

class UIManager : public gt::Behaviour, public BoardView {
public:
    explicit UIManager(GameUI* gameUI = nullptr);
    ~UIManager() override;
    UIManager(const UIManager&) = delete;
    UIManager& operator=(const UIManager&) = delete;

    static inline gt::WorldSlot<UIManager> Inst;

    // Open popups, the latest on top. Only popups and the back key change it;
    // everyone else reads its size.
    std::vector<APopup*> OpenPopupStk;

    GameUI* GetGameUI() const { return _gameUI; }
    GameUI* GameUI_() const { return _gameUI; }
    void SetGameUI(GameUI* gameUI) { _gameUI = gameUI; }

    // The main scene's popups; null until the scene has them.
    PopupContainer* Popup() const { return _popupContainer; }
    // Wires the popups (PopupContainer::Init) and keeps them.
    void SetPopupContainer(PopupContainer* popups);
    // The full-screen advertisement shown over everything while an ad plays.
    void SetAdPanel(AdPanel* panel) { _adPanel = panel; }
    // The interface the popups and the HUD are laid out in.
    void SetInterface(gt::ui::Root* ui) { _interface = ui; }
    gt::ui::Root* Interface() const { return _interface; }
    // The picture behind the board (one of five, drawn anew for every game).
    void SetBackground(Background* background) { _background = background; }
    void SetBackgroundImg();

    // The mode the next game starts in.
    eGameMode _mode = eGameMode::Blitz;

    // ---- the lobby (src/lobby; its widgets answer through LobbyView) ----
    // Null in scenes without a lobby (board and popup tests, the developer scene).
    void SetLobby(LobbyView* lobby) { _lobby = lobby; }
    LobbyView* GetLobby() const { return _lobby; }
    // Which screen shows: the lobby, or a game (from its start until it is left).
    eLobbyPanelType _panelType = eLobbyPanelType::Lobby;
    // A mode button: with no life left the life offer opens instead of a game.
    void ClickGameModeBtn(eGameMode mode);
    // The life flight from a popup's reward icon to the lobby's life counter.
    void MoveGetRewardItem(const gt::ui::Widget& from);
    // The busy overlay over everything (purchases).
    void SetLoadingPanelActive(bool isActive);
    // The lobby's ranking button: the ranking on the Blitz board (the shop, the
    // settings and the catalogue open through OpenShop, OpenSettings, OpenMoreGames).
    void OpenRankingPopup();

    // Opens the HUD for `_mode` (with the mode's music) over a new backdrop and
    // starts the board's game. Both are structural changes: called during a step
    // (from a button or a sequence) they take effect when the step is over,
    // otherwise at once.
    void GameStart(bool isRetryAD = false);
    // Closes the HUD, removes the board, returns to the lobby music and may show an
    // interstitial advertisement.
    void GameExit();

    // ---- the lobby's and the HUD's buttons ----
    // Opens the coin shop over whatever is showing (the lobby's coin button, an
    // offer that needs more coins).
    void OpenShop();
    // Opens the settings; the leave button shows only over a game.
    void OpenSettings(eLobbyPanelType type);
    // Opens the catalogue of our other games (the lobby shows its button only
    // once the catalogue has loaded).
    void OpenMoreGames();

    // ---- what covers the board ----
    bool IsPopupOpen() const { return !OpenPopupStk.empty(); }
    bool IsAdShowing() const;
    // The board takes no press while a popup is open or an advertisement covers
    // it, nor one that went to a widget of the interface (a HUD button).
    bool BlocksBoard() const override;

    // ---- the board's view of the HUD (BoardView), through the HUD held here ----
    gt::SeqHandle ShowNoMatch() override;
    void ShowPraise(int combo) override;
    void SetScoreTxt(int score) override;
    bool HasEndlessPanel() const override;
    void SetBombCount(int count) override;
    void SetBombToggleValue(bool on) override;
    void SetMatchCount(int count) override;
    bool ShowGameStart(Callback onComplete) override;
    gt::SeqHandle ShowGameEnd() override;
    void SetTimer(float time) override;
    bool AskUseBooster(std::string_view title, std::string_view info, std::function<void()> ok,
                       std::function<void()> cancel) override;
    bool OfferBooster(std::function<void(bool isGet)> onResult) override;
    void ShowResult(ReportDelivery delivery) override;
    void CloseAllPopups() override;

    // ---- the back key (Escape on desktop) ----
    // Every frame, on the interface clock (it works over a paused game): a back key
    // closes the advertisement if one is showing, else reaches the popup on top;
    // with neither, `onBackKeyFree` hears it (the game pauses; the lobby ignores it).
    void Update() override;
    std::function<void()> onBackKeyFree;
    // The back key of this frame was taken by an advertisement or a popup.
    bool BackKeyTaken() const;

    // The result popup's ranking button follows the player's sign-in (the lobby's
    // own ranking button joins it later).
    void SetActiveRankingBtn(bool isActive);

    // The stack changed: the open popups' displays are put in the stack's order.
    void OnPopupsChanged();

private:
    GameUI* _gameUI = nullptr;
    LobbyView* _lobby = nullptr;
    PopupContainer* _popupContainer = nullptr;
    AdPanel* _adPanel = nullptr;
    gt::ui::Root* _interface = nullptr;
    Background* _background = nullptr;
    std::uint64_t _backTakenStep = ~0ull;
};
