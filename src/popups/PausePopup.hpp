// The pause: over a stopped game, resume it or leave it for its result. The back
// key resumes. Opening and answering it is the game's affair; this popup only
// shows the choice and reports it.
#pragma once
#include "popups/APopup.hpp"
#include "popups/PopupParts.hpp"

#include <functional>

class PausePopup : public APopup {
public:
    using ResumeEvent = std::function<void()>;
    using LeaveEvent = std::function<void()>;

    explicit PausePopup(gt::Node* display) : APopup(display) {}

    void Init();
    void Enter(ResumeEvent _resume, LeaveEvent _leave);
    void OnBackKey() override { _resumeBtn.Click(); }

    popup::Text _titleTxt;
    popup::Button _resumeBtn, _leaveBtn;

private:
    ResumeEvent _resumeEvent;
    LeaveEvent _leaveEvent;
};
