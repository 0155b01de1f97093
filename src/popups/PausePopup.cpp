// The pause's two answers.
#include "popups/PausePopup.hpp"

#include "popups/PopupCallbacks.hpp"

void PausePopup::Init() {
    _titleTxt.SetText("PAUSED");
    _resumeBtn.AddListener([this] {
        Exit();
        _leaveEvent = nullptr;
        popup::InvokeOnce(_resumeEvent);
    });
    _leaveBtn.AddListener([this] {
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
