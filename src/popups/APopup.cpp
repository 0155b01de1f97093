// Opening and closing a popup, and its entry on the stack of open popups.
#include "popups/APopup.hpp"

#include "platform/ui/Root.hpp"
#include "platform/ui/Theme.hpp"
#include "platform/ui/Widget.hpp"
#include "popups/UIManager.hpp"

#include <algorithm>

namespace {

std::vector<APopup*>* StackOf(const APopup& popup) {
    if (popup.Scene() != ePopupScene::Main || !UIManager::Inst) return nullptr;
    return &UIManager::Inst->OpenPopupStk;
}

void Remove(std::vector<APopup*>& stack, const APopup* popup) {
    stack.erase(std::remove(stack.begin(), stack.end(), popup), stack.end());
}

} // namespace

APopup::APopup(gt::Node* display, ePopupScene scene) : _display(display), _scene(scene) {
    StopPopIn();
    if (_display) _display->SetActive(false);
}

void APopup::SetDisplay(gt::Node* display, gt::ui::Widget* panel) {
    _display = display;
    _panel = panel;
    if (_panel) _panelHome = _panel->AnchoredPosition();
    if (_display) _display->SetActive(IsEnter);
}

APopup::~APopup() {
    StopPopIn();
    if (std::vector<APopup*>* stack = StackOf(*this)) Remove(*stack, this);
}

void APopup::PopIn() {
    gt::ui::Widget* display = _display ? _display->AsWidget() : nullptr;
    if (!display) return;
    gt::ui::Animations& anim = display->GetRoot().Anim();
    // The shade is there at once and the panel rises into place. Nothing changes
    // size or transparency on the way: every picture and text of the popup is
    // drawn from rasters already made, and no blending changes frame to frame.
    if (_panel) {
        _panel->SetAnchoredPosition(_panelHome + gt::Vector2{0, -PopInRise});
        anim.Move(*_panel, _panelHome, gt::ui::theme::motion::Popup, gt::Ease::OutBack);
    }
}

void APopup::StopPopIn() {
    gt::ui::Widget* display = _display ? _display->AsWidget() : nullptr;
    if (!display) return;
    gt::ui::Animations& anim = display->GetRoot().Anim();
    if (_panel) {
        anim.Kill(*_panel);
        _panel->SetAnchoredPosition(_panelHome);
    }
}

void APopup::Enter() {
    IsEnter = true;
    if (std::vector<APopup*>* stack = StackOf(*this)) {
        Remove(*stack, this);
        stack->push_back(this);
        UIManager::Inst->OnPopupsChanged();
    }
    if (_display) _display->SetActive(true);
    PopIn();
}

void APopup::Exit() {
    if (!IsEnter) return;
    IsEnter = false;
    if (std::vector<APopup*>* stack = StackOf(*this)) {
        Remove(*stack, this);
        UIManager::Inst->OnPopupsChanged();
    }
    StopPopIn();
    if (_display) _display->SetActive(false);
}
