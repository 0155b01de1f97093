// The pause: over a stopped game, resume it or leave it for its result. The back
// key resumes. Opening and answering it is the game's affair; this popup only
// shows the choice and reports it.
#pragma once
#include "popups/APopup.hpp"
#include "popups/PopupLook.hpp"

#include <functional>

class PausePopup : public APopup {
public:
    using ResumeEvent = std::function<void()>;
    using LeaveEvent = std::function<void()>;

    explicit PausePopup(gt::ui::Widget& layer);

    void Init();
    void Enter(ResumeEvent _resume, LeaveEvent _leave);
    void OnBackKey() override { _resumeBtn->Click(); }

    gt::ui::Text* _titleTxt = nullptr;
    gt::ui::Button* _resumeBtn = nullptr;
    gt::ui::Button* _leaveBtn = nullptr;

private:
    popup::Frame _frame;
    ResumeEvent _resumeEvent;
    LeaveEvent _leaveEvent;
};
