// The base of every modal window. An open popup sits on the UI manager's stack
// of open popups, which keeps board touches away while any popup is open.
// Popups are scene objects opened and closed many times, never created in play.
#pragma once
#include "platform/Scene.hpp"
#include "player/UIManager.hpp"

#include <algorithm>

class APopup {
public:
    // `display` is the popup's scene object, owned by the scene; may be null.
    explicit APopup(gt::Node* display = nullptr) : _display(display) {
        if (_display) _display->SetActive(false);
    }
    virtual ~APopup() {
        // A destroyed popup must not stay on the stack as a dangling entry.
        if (UIManager::Inst) std::erase(UIManager::Inst->OpenPopupStk, this);
    }
    APopup(const APopup&) = delete;
    APopup& operator=(const APopup&) = delete;

    bool IsEnter = false;

    // Opens the popup on top of those already open.
    void Enter() {
        IsEnter = true;
        if (UIManager::Inst) UIManager::Inst->OpenPopupStk.push_back(this);
        if (_display) _display->SetActive(true);
    }

    // Closes it; closing a closed popup does nothing. Popups close in the reverse
    // order of opening, so the top of the stack is popped.
    virtual void Exit() {
        if (!IsEnter) return;
        IsEnter = false;
        if (UIManager::Inst && !UIManager::Inst->OpenPopupStk.empty())
            UIManager::Inst->OpenPopupStk.pop_back();
        if (_display) _display->SetActive(false);
    }

protected:
    gt::Node* _display = nullptr;
};
