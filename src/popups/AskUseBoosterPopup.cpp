// The booster question's icon, and opening it.
#include "popups/AskUseBoosterPopup.hpp"

#include "popups/RewardTypes.hpp"

using namespace gt::ui;

// Adds the icon to the frame the base class provides. The panel must contain a child named "Well",
// as the result of Find is dereferenced unchecked.
AskUseBoosterPopup::AskUseBoosterPopup(Widget& layer)
    : MessagePopup(layer, "AskUseBoosterPopup", ePopupScene::Main, 150) {
    _boosterIconImg =
        popup::AddIcon(*_frame.panel->Find("Well"), "BoosterIcon", Align::Top, {170, 170}, {0, 16});
}

void AskUseBoosterPopup::Enter(std::string_view title, std::string_view info, OkEvent _ok,
                               CancelEvent _cancel) {
    Fill(title, info, std::move(_ok), std::move(_cancel));
    popup::ShowItemSprite(*_boosterIconImg, RewardIcon(eRewardType::BoosterBomb));
    // Shown last, with text, callbacks and icon already in place.
    APopup::Enter();
}
