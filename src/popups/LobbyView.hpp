// What the user-interface owner asks of the lobby screen: showing it when the
// player is back from a game and hiding it for one, the life that flies to the
// life counter, the busy overlay, and the ranking button that follows the
// sign-in. The lobby (src/lobby) answers; UIManager never reaches for its widgets.
//
// Lifetime: the lobby sets itself on UIManager and unsets itself before it goes.
#pragma once
#include "popups/LobbyPanelType.hpp"

namespace gt::ui {
class Widget;
}

class LobbyView {
public:
    virtual ~LobbyView() = default;

    // The lobby panel, the add-life button, the coins and the more-games button.
    virtual void SetLobbyShown(bool shown) = 0;
    // A life flies from `from` (the reward's icon on a popup) to the life counter.
    virtual void MoveGetRewardItem(const gt::ui::Widget& from) = 0;
    virtual void SetLoadingPanelActive(bool isActive) = 0;
    virtual void SetActiveRankingBtn(bool isActive) = 0;
};
