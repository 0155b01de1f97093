// The lobby's side of the UI manager: the mode buttons' life check, the life
// flight and the busy overlay handed to the lobby screen, and the popups the
// lobby's buttons open.
#include "popups/UIManager.hpp"

#include "player/Data.hpp"
#include "popups/PopupContainer.hpp"
#include "services/leaderboard/LeaderboardTypes.hpp"

void UIManager::ClickGameModeBtn(eGameMode mode) {
    if (Data::Inst && Data::Inst->LifeCnt() <= 0) {
        if (_popupContainer) _popupContainer->ClickAddLifeBtn();
        return;
    }
    _mode = mode;
    GameStart(false);
}

void UIManager::MoveGetRewardItem(const gt::ui::Widget& from) {
    if (_lobby) _lobby->MoveGetRewardItem(from);
}

void UIManager::SetLoadingPanelActive(bool isActive) {
    if (_lobby) _lobby->SetLoadingPanelActive(isActive);
}

void UIManager::OpenRankingPopup() {
    if (_popupContainer) _popupContainer->RankingPopup().Enter(eLeaderBoard::BlitzMode);
}
