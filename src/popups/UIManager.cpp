// Starting and leaving a game from the user interface, the back key, and the
// order in which open popups are drawn.
#include "popups/UIManager.hpp"

#include "board/GameManager.hpp"
#include "flow/GameUI.hpp"
#include "platform/Input.hpp"
#include "platform/Random.hpp"
#include "platform/ui/Root.hpp"
#include "popups/APopup.hpp"
#include "popups/PopupContainer.hpp"
#include "presentation/sound/SoundBridge.hpp"
#include "presentation/ui/Background.hpp"
#include "services/ads/AdPanel.hpp"
#include "services/ads/AdsManager.hpp"

namespace {

std::uint64_t InterfaceStep() {
    return gt::World::Current().Clock(gt::TimeDomain::Interface).count;
}

} // namespace

UIManager::UIManager(GameUI* gameUI) : gt::Behaviour(gt::TimeDomain::Interface), _gameUI(gameUI) {
    if (!Inst) Inst = this;
    if (!BoardView::Inst) BoardView::Inst = this;
    OpenPopupStk.reserve(16);
}

UIManager::~UIManager() {
    if (BoardView::Inst == this) BoardView::Inst = nullptr;
    if (Inst == this) Inst = nullptr;
}

gt::SeqHandle UIManager::ShowNoMatch() {
    return _gameUI ? _gameUI->ShowNoMatch() : gt::SeqHandle();
}

void UIManager::ShowPraise(int combo) {
    if (_gameUI) _gameUI->ShowPraise(combo);
}

void UIManager::SetScoreTxt(int score) {
    if (_gameUI) _gameUI->SetScoreTxt(score);
}

bool UIManager::HasEndlessPanel() const {
    return _gameUI && _gameUI->endless;
}

void UIManager::SetBombCount(int count) {
    if (HasEndlessPanel()) _gameUI->endless->SetBombCount(count);
}

void UIManager::SetBombToggleValue(bool on) {
    if (HasEndlessPanel()) _gameUI->endless->SetBombToggleValue(on);
}

void UIManager::SetMatchCount(int count) {
    if (HasEndlessPanel()) _gameUI->endless->SetMatchCount(count);
}

bool UIManager::ShowGameStart(Callback onComplete) {
    if (!_gameUI) return false;
    _gameUI->ShowGameStart(std::move(onComplete));
    return true;
}

gt::SeqHandle UIManager::ShowGameEnd() {
    return _gameUI ? _gameUI->ShowGameEnd() : gt::SeqHandle();
}

void UIManager::SetTimer(float time) {
    if (_gameUI && _gameUI->blitz) _gameUI->blitz->SetTimer(time);
}

bool UIManager::AskUseBooster(std::string_view title, std::string_view info, std::function<void()> ok,
                              std::function<void()> cancel) {
    if (!_popupContainer) return false;
    _popupContainer->AskUseBoosterPopup().Enter(title, info, std::move(ok), std::move(cancel));
    return true;
}

bool UIManager::OfferBooster(std::function<void(bool isGet)> onResult) {
    if (!_popupContainer) return false;
    _popupContainer->ClickAddBoosterBtn(std::move(onResult));
    return true;
}

void UIManager::ShowResult(ReportDelivery delivery) {
    if (_popupContainer) _popupContainer->ResultPopup().Enter(delivery);
}

void UIManager::CloseAllPopups() {
    if (_popupContainer) _popupContainer->CloseAll();
}

void UIManager::SetPopupContainer(PopupContainer* popups) {
    _popupContainer = popups;
    if (_popupContainer) _popupContainer->Init();
}

void UIManager::GameStart(bool isRetryAD) {
    // A structural change: asked for from inside a step (a button, a sequence),
    // it waits for the step to end.
    gt::World::Current().Defer([this, isRetryAD] {
        _panelType = eLobbyPanelType::InGame;
        if (_lobby) _lobby->SetLobbyShown(false);
        SetBackgroundImg();
        // A new game starts with nothing of the last one covering its board.
        if (_popupContainer) _popupContainer->CloseAll();
        bridge::StopAllMusic();
        if (_gameUI) _gameUI->Enter(_mode);
        if (GameManager::Inst) GameManager::Inst->GameStart(_mode, isRetryAD);
    });
}

void UIManager::GameExit() {
    gt::World::Current().Defer([this] {
        _panelType = eLobbyPanelType::Lobby;
        if (_lobby) _lobby->SetLobbyShown(true);
        bridge::StopAllMusic();
        bridge::PlayMusic(bridge::Sound::Game_map_music, true);
        if (_popupContainer) _popupContainer->CloseAll();
        if (_gameUI) _gameUI->Exit();
        if (GameManager::Inst) GameManager::Inst->GameExit();
        if (AdsManager::Inst) AdsManager::Inst->ShowInterstitialAD();
    });
}

void UIManager::OpenShop() {
    if (_popupContainer) _popupContainer->ShopPopup().Enter();
}

void UIManager::SetBackgroundImg() {
    // Drawn from the presentation stream, so the backdrop never shifts the game's own numbers.
    if (_background) _background->Show(gt::Random::Presentation().Range(1, 6));
}

void UIManager::OpenSettings(eLobbyPanelType type) {
    if (_popupContainer) _popupContainer->SettingPopup().Enter(type);
}

void UIManager::OpenMoreGames() {
    if (_popupContainer) _popupContainer->MoreGamePopup().Enter();
}

bool UIManager::IsAdShowing() const {
    return _adPanel && _adPanel->IsOpen();
}

bool UIManager::BlocksBoard() const {
    return IsPopupOpen() || IsAdShowing() || (_interface && _interface->PressConsumed());
}

bool UIManager::BackKeyTaken() const {
    return _backTakenStep == InterfaceStep();
}

void UIManager::Update() {
    if (!gt::Input::KeyDown(gt::Key::Back)) return;
    if (IsAdShowing()) {
        // The ad's close button: a rewarded ad closed early grants nothing.
        _backTakenStep = InterfaceStep();
        _adPanel->Close();
        return;
    }
    if (!OpenPopupStk.empty()) {
        _backTakenStep = InterfaceStep();
        OpenPopupStk.back()->OnBackKey();
        return;
    }
    if (onBackKeyFree) onBackKeyFree();
}

void UIManager::SetActiveRankingBtn(bool isActive) {
    if (_popupContainer) _popupContainer->SetActiveRankingBtn(isActive);
    if (_lobby) _lobby->SetActiveRankingBtn(isActive);
}

void UIManager::OnPopupsChanged() {
    // Each open popup draws above those opened before it (and takes the presses
    // first): their displays are moved, in stack order, to the end of their parents' children.
    for (APopup* popup : OpenPopupStk) {
        gt::Node* display = popup->Display();
        gt::Node* parent = display ? display->Parent() : nullptr;
        if (!parent) continue;
        display->SetSiblingIndex(static_cast<int>(parent->Children().size()) - 1);
    }
}
