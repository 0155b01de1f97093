// Opening the booster question.
#include "popups/AskUseBoosterPopup.hpp"

#include "popups/RewardTypes.hpp"

void AskUseBoosterPopup::Enter(std::string_view title, std::string_view info, OkEvent _ok,
                               CancelEvent _cancel) {
    Fill(title, info, std::move(_ok), std::move(_cancel));
    _boosterIconImg.SetSprite(RewardIcon(eRewardType::BoosterBomb));
    APopup::Enter();
}
