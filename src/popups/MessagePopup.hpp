// The two question popups' common part: a title, a message, and an OK and a
// cancel button, each shown only when its opening gave it a callback. OK and
// cancel close the popup, then run their callback. The back key answers cancel
// when the question has one (so nothing waits for ever for an answer), and
// otherwise only closes the popup.
#pragma once
#include "popups/APopup.hpp"
#include "popups/PopupLook.hpp"

#include <functional>
#include <string_view>

class MessagePopup : public APopup {
public:
    using OkEvent = std::function<void()>;
    using CancelEvent = std::function<void()>;

    // Wires the OK and cancel buttons.
    void Init();
    void OnBackKey() override;

    gt::ui::Text* _titleTxt = nullptr;
    gt::ui::Text* _infoTxt = nullptr;
    gt::ui::Button* _okBtn = nullptr;
    gt::ui::Button* _cancelBtn = nullptr;

protected:
    // Lays the popup out under `layer`; `iconSpace` leaves room above the message
    // for a picture (the booster's icon).
    MessagePopup(gt::ui::Widget& layer, std::string name, ePopupScene scene, float iconSpace);
    // Shows the buttons whose callbacks are given and the two texts. A callback
    // not given is cleared, so an earlier opening's answer can never run.
    void Fill(std::string_view title, std::string_view info, OkEvent _ok, CancelEvent _cancel);

    popup::Frame _frame;

private:
    void PlaceButtons();

    OkEvent _okEvent;
    CancelEvent _cancelEvent;
};
