// The pause's layout and its two answers.
#include "popups/PausePopup.hpp"

#include "popups/PopupCallbacks.hpp"

using namespace gt::ui;

// Offers two exclusive answers to a pause. Enter stores a callback for each before opening; the
// button pressed closes the popup, drops the other callback and runs its own. Init wires the
// buttons, and the back key works by clicking Resume, so it needs that wiring too.
PausePopup::PausePopup(Widget& layer) : APopup(nullptr) {
    _frame = popup::BuildFrame(layer, "PausePopup", {theme::size::PopupWidth, 500}, "PAUSED",
                               popup::CloseButton::No);
    SetDisplay(_frame.display, _frame.panel);
    _titleTxt = _frame.title;
    Widget& panel = *_frame.panel;
    popup::AddText(panel, "Info", theme::TextStyle::Body, Align::Top, {560, 50}, {0, 118},
                   "The clock is stopped.");
    _resumeBtn =
        popup::AddButton(panel, "Resume", ButtonStyle::Primary, "RESUME", Align::Top,
                         {theme::size::WideButtonWidth, theme::size::ButtonHeight}, {0, 196}, "icon_play");
    _leaveBtn =
        popup::AddButton(panel, "Leave", ButtonStyle::Danger, "LEAVE GAME", Align::Top,
                         {theme::size::WideButtonWidth, theme::size::ButtonHeight}, {0, 332}, "icon_home");
}

void PausePopup::Init() {
    _resumeBtn->AddListener([this] {
        Exit();
        // The unused answer is dropped before the callback runs: were the callback to open the
        // pause again, clearing afterwards would wipe the newly stored answer.
        _leaveEvent = nullptr;
        popup::InvokeOnce(_resumeEvent);
    });
    _leaveBtn->AddListener([this] {
        Exit();
        _resumeEvent = nullptr;
        popup::InvokeOnce(_leaveEvent);
    });
}

void PausePopup::Enter(ResumeEvent _resume, LeaveEvent _leave) {
    _resumeEvent = std::move(_resume);
    _leaveEvent = std::move(_leave);
    APopup::Enter();
}
