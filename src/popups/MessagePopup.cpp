// Filling and answering a question popup.
#include "popups/MessagePopup.hpp"

#include "popups/PopupCallbacks.hpp"

void MessagePopup::Init() {
    _okBtn.AddListener([this] {
        Exit();
        popup::InvokeOnce(_okEvent);
    });
    _cancelBtn.AddListener([this] {
        Exit();
        popup::InvokeOnce(_cancelEvent);
    });
}

void MessagePopup::Fill(std::string_view title, std::string_view info, OkEvent _ok, CancelEvent _cancel) {
    _okBtn.SetActive(static_cast<bool>(_ok));
    _okEvent = std::move(_ok);
    _cancelBtn.SetActive(static_cast<bool>(_cancel));
    _cancelEvent = std::move(_cancel);
    _titleTxt.SetText(title);
    _infoTxt.SetText(info);
}

void MessagePopup::OnBackKey() {
    if (_cancelEvent)
        _cancelBtn.Click();
    else
        Exit();
}
