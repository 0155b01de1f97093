// Opening the pause and answering it.
#include "popups/GamePause.hpp"

#include "board/GameManager.hpp"
#include "platform/Input.hpp"
#include "platform/Log.hpp"
#include "popups/PopupContainer.hpp"
#include "popups/UIManager.hpp"

GamePause::GamePause() : gt::Behaviour(gt::TimeDomain::Interface) {
    if (!Inst) Inst = this;
}

GamePause::~GamePause() {
    if (_paused) gt::World::Current().SetGamePaused(false);
    if (Inst == this) Inst = nullptr;
}

bool GamePause::Pause() {
    GameManager* gm = GameManager::Inst;
    UIManager* ui = UIManager::Inst;
    PopupContainer* popups = ui ? ui->Popup() : nullptr;
    if (_paused || !gm || !gm->GameInProgress() || !popups || ui->IsAdShowing()) return false;
    _paused = true;
    gt::World::Current().SetGamePaused(true);
    // A press that has not become a swap is let go: the release that ends it
    // happens over the popup, and the turn it would start must not come on resume.
    gm->CancelSelection();
    popups->PausePopup().Enter([this] { Resume(); }, [this] { Leave(); });
    gt::Log("Game paused");
    return true;
}

void GamePause::Resume() {
    if (!_paused) return;
    _paused = false;
    if (UIManager* ui = UIManager::Inst; ui && ui->Popup()) ui->Popup()->PausePopup().Exit();
    gt::World::Current().SetGamePaused(false);
    gt::Log("Game resumed");
}

void GamePause::Leave() {
    if (!_paused) return;
    Resume();
    if (GameManager* gm = GameManager::Inst) gm->LeaveGame();
}

void GamePause::Update() {
    if (gt::Input::FocusLost()) {
        Pause();
        return;
    }
    if (!gt::Input::KeyDown(gt::Key::P)) return;
    if (_paused)
        Resume();
    else
        Pause();
}
