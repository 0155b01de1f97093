// The yes-or-no question beside the bomb booster's icon ("use the bomb?"),
// asked by the Endless game when no move is left.
#pragma once
#include "popups/MessagePopup.hpp"

class AskUseBoosterPopup : public MessagePopup {
public:
    explicit AskUseBoosterPopup(gt::ui::Widget& layer);

    void Enter(std::string_view title, std::string_view info, OkEvent _ok, CancelEvent _cancel);

    gt::ui::Picture* _boosterIconImg = nullptr;
};
