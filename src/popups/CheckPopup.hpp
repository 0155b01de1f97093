// A message with a title, and OK and cancel buttons for the answers its caller
// wants (the title scene's network error has only OK).
#pragma once
#include "popups/MessagePopup.hpp"

class CheckPopup : public MessagePopup {
public:
    explicit CheckPopup(gt::ui::Widget& layer, ePopupScene scene = ePopupScene::Main)
        : MessagePopup(layer, "CheckPopup", scene, 0) {}

    void Enter(std::string_view title, std::string_view info, OkEvent _ok, CancelEvent _cancel);
};
