// The main scene's user-interface owner: the stack of open popups (board input
// waits while it is not empty), the in-game HUD, and the switch between the
// lobby and a game. The lobby itself comes later; for now a game starts and
// ends here directly.
//
// Lifetime: the first instance of a world becomes Inst until destroyed. It does
// not own the HUD; the HUD must outlive it or be unset first.
// Inst contract: per world, optional (board tests run without one); every caller
// checks it, and without it no popup is open.
#pragma once
#include "board/BoardTypes.hpp"
#include "platform/World.hpp"

#include <vector>

class APopup;
class GameUI;

class UIManager {
public:
    explicit UIManager(GameUI* gameUI = nullptr);
    ~UIManager();
    UIManager(const UIManager&) = delete;
    UIManager& operator=(const UIManager&) = delete;

    static inline gt::WorldSlot<UIManager> Inst;

    // Open popups, the latest on top. Only popups push and pop it; everyone else reads its size.
    std::vector<APopup*> OpenPopupStk;

    GameUI* GetGameUI() const { return _gameUI; }
    GameUI* GameUI_() const { return _gameUI; }
    void SetGameUI(GameUI* gameUI) { _gameUI = gameUI; }

    // The mode the next game starts in.
    eGameMode _mode = eGameMode::Blitz;

    // Opens the HUD for `_mode` (with the mode's music) and starts the board's game.
    // Both are structural changes: called during a step (from a button or a
    // sequence) they take effect when the step is over, otherwise at once.
    void GameStart(bool isRetryAD = false);
    // Closes the HUD, removes the board and returns to the lobby music.
    void GameExit();

private:
    GameUI* _gameUI = nullptr;
};
