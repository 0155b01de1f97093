// Opening and closing a popup, and its entry on the stack of open popups.
#include "popups/APopup.hpp"

#include "player/UIManager.hpp"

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
    if (_display) _display->SetActive(false);
}

APopup::~APopup() {
    if (std::vector<APopup*>* stack = StackOf(*this)) Remove(*stack, this);
}

void APopup::Enter() {
    IsEnter = true;
    if (std::vector<APopup*>* stack = StackOf(*this)) {
        Remove(*stack, this);
        stack->push_back(this);
        UIManager::Inst->OnPopupsChanged();
    }
    if (_display) _display->SetActive(true);
}

void APopup::Exit() {
    if (!IsEnter) return;
    IsEnter = false;
    if (std::vector<APopup*>* stack = StackOf(*this)) {
        Remove(*stack, this);
        UIManager::Inst->OnPopupsChanged();
    }
    if (_display) _display->SetActive(false);
}
