// A message with a title, and OK and cancel buttons for the answers its caller
// wants (the title scene's network error has only OK).
#pragma once
#include "popups/MessagePopup.hpp"

class CheckPopup : public MessagePopup {
public:
    explicit CheckPopup(gt::Node* display, ePopupScene scene = ePopupScene::Main)
        : MessagePopup(display, scene) {}

    void Enter(std::string_view title, std::string_view info, OkEvent _ok, CancelEvent _cancel);
};
