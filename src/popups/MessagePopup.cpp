// The question popups' layout, filling and answers.
#include "popups/MessagePopup.hpp"

#include "popups/PopupCallbacks.hpp"

using namespace gt::ui;

namespace {

// Builds a question popup whose visible buttons depend on the callbacks Fill receives. Fill stores
// the answers and sets the texts, then PlaceButtons arranges what is visible. A press, or the back
// key acting through the cancel button, closes the popup and then runs the stored answer once.
constexpr float kButtonWidth = 250;

} // namespace

MessagePopup::MessagePopup(Widget& layer, std::string name, ePopupScene scene, float iconSpace)
    : APopup(nullptr, scene) {
    // The panel and the inset well grow by the same iconSpace while the text stays anchored to the
    // well's bottom, so the extra height opens above the message. With 100, the panel is 660 high
    // and the well 330.
    _frame = popup::BuildFrame(layer, std::move(name), {theme::size::PopupWidth, 560 + iconSpace}, {},
                               popup::CloseButton::No);
    SetDisplay(_frame.display, _frame.panel);
    _titleTxt = _frame.title;
    auto* well = _frame.panel->Add<Picture>("Well", theme::art::PanelInset);
    well->Place(Align::Top, {560, 230 + iconSpace}, {0, 110});
    _infoTxt = popup::AddText(*well, "Info", theme::TextStyle::Body, Align::Bottom, {510, 200}, {0, 15});
    _infoTxt->SetWrap(true);
    _okBtn = popup::AddButton(*_frame.panel, "Ok", ButtonStyle::Primary, "OK", Align::Bottom,
                              {kButtonWidth, theme::size::ButtonHeight}, {0, 56});
    _cancelBtn = popup::AddButton(*_frame.panel, "Cancel", ButtonStyle::Danger, "NO", Align::Bottom,
                                  {kButtonWidth, theme::size::ButtonHeight}, {0, 56});
}

void MessagePopup::Init() {
    _okBtn->AddListener([this] {
        // Closing comes first, so a callback that opens this popup again is not closed straight
        // after.
        Exit();
        popup::InvokeOnce(_okEvent);
    });
    _cancelBtn->AddListener([this] {
        Exit();
        popup::InvokeOnce(_cancelEvent);
    });
}

void MessagePopup::Fill(std::string_view title, std::string_view info, OkEvent _ok, CancelEvent _cancel) {
    // The callback is tested before it is moved, since a moved-from std::function has no
    // dependable state.
    _okBtn->SetActive(static_cast<bool>(_ok));
    _okEvent = std::move(_ok);
    _cancelBtn->SetActive(static_cast<bool>(_cancel));
    _cancelEvent = std::move(_cancel);
    _titleTxt->SetText(title);
    _infoTxt->SetText(info);
    PlaceButtons();
}

void MessagePopup::PlaceButtons() {
    // Two answers side by side, the way forward on the right; one answer in the middle.
    const bool both = _okBtn->ActiveSelf() && _cancelBtn->ActiveSelf();
    // Leaves twice Gap between the buttons: with a Gap of 10 the centres lie 135 either side of
    // the middle and the inner edges 10.
    const float half = (kButtonWidth + theme::space::Gap * 2) * 0.5f;
    _okBtn->Place(Align::Bottom, {kButtonWidth, theme::size::ButtonHeight}, {both ? half : 0.0f, 56});
    _cancelBtn->Place(Align::Bottom, {kButtonWidth, theme::size::ButtonHeight}, {both ? -half : 0.0f, 56});
}

void MessagePopup::OnBackKey() {
    if (_cancelEvent)
        _cancelBtn->Click();
    else
        Exit();
}
