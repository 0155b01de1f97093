// The popups of the main scene, their wiring, and the flows that spend an
// advertisement or a life.
#include "popups/PopupContainer.hpp"

#include "board/GameManager.hpp"
#include "platform/Scene.hpp"
#include "platform/World.hpp"
#include "platform/ui/Root.hpp"
#include "popups/PopupCallbacks.hpp"
#include "popups/UIManager.hpp"
#include "replay/Interface.hpp"
#include "services/ads/AdsManager.hpp"

PopupContainer::PopupContainer(gt::ui::Root& ui, PopupServices services)
    : _services(std::move(services)), _rankHistory(_services.data) {
    _layer = ui.AddLayer("Popups", LayerOrder);
    _rankingPopup = std::make_unique<::RankingPopup>(*_layer, _services, _rankHistory);
    _resultPopup = std::make_unique<::ResultPopup>(*_layer, _services, *_rankingPopup, _rankHistory);
    _rewardPopup = std::make_unique<::RewardPopup>(*_layer);
    _getRewardPopup = std::make_unique<::GetRewardPopup>(*_layer);
    _checkPopup = std::make_unique<::CheckPopup>(*_layer);
    _askUseBoosterPopup = std::make_unique<::AskUseBoosterPopup>(*_layer);
    _pausePopup = std::make_unique<::PausePopup>(*_layer);
    _shopPopup = std::make_unique<::ShopPopup>(*_layer, _services);
    _settingPopup = std::make_unique<::SettingPopup>(*_layer, _services);
    _moreGamePopup = std::make_unique<::MoreGamePopup>(*_layer, _services);
    if (_services.moreGames) _services.moreGames->SetPopup(_moreGamePopup.get());
}

PopupContainer::~PopupContainer() = default;

void PopupContainer::Init() {
    _resultPopup->Init([this] { ClickResultPopupRetryBtn(); },
                       [] {
                           if (UIManager::Inst) UIManager::Inst->GameExit();
                       });
    _rewardPopup->Init();
    _getRewardPopup->Init();
    _settingPopup->Init([] {
        if (UIManager::Inst) UIManager::Inst->GameExit();
    });
    _checkPopup->Init();
    _askUseBoosterPopup->Init();
    _rankingPopup->Init();
    _pausePopup->Init();
    _shopPopup->Init();
}

void PopupContainer::SetActiveRankingBtn(bool isActive) {
    _resultPopup->RankingPopupBtn().SetInteractable(isActive);
}

void PopupContainer::CloseAll() {
    _boosterOffer = BoosterOffer::None;
    _boosterEvent = nullptr;
    _lifeOffer = LifeOffer::None;
    _lifeGranting = false;
    APopup* const all[] = {_moreGamePopup.get(),  _settingPopup.get(),       _shopPopup.get(),
                           _pausePopup.get(),     _askUseBoosterPopup.get(), _checkPopup.get(),
                           _getRewardPopup.get(), _rewardPopup.get(),        _rankingPopup.get(),
                           _resultPopup.get()};
    if (UIManager::Inst) {
        // The stack's order first, so the latest closes first.
        std::vector<APopup*>& stack = UIManager::Inst->OpenPopupStk;
        while (!stack.empty()) {
            APopup* top = stack.back();
            top->Exit();
            if (!stack.empty() && stack.back() == top) stack.pop_back(); // not one of ours
        }
    }
    for (APopup* popup : all)
        popup->Exit();
}

// ---- the bomb offer ----

namespace {
// The name the bomb offer's ad reward has in a recorded game.
constexpr std::string_view kAdRewardEvent = "ad-reward";
} // namespace

void PopupContainer::ClickAddBoosterBtn(BoosterEvent _event) {
    _boosterEvent = std::move(_event);
    _boosterOffer = BoosterOffer::Offered;
    _rewardPopup->Enter(eRewardType::BoosterBomb, 1,
                        [this](bool isSuccess, bool isShowAD) { OnBoosterOffer(isSuccess, isShowAD); });
}

void PopupContainer::OnBoosterOffer(bool isSuccess, bool isShowAD) {
    if (_boosterOffer != BoosterOffer::Offered) return;
    if (isShowAD) {
        // A replayed game shows no ad: its reward comes in the step it came in
        // when the game was played (replay/Interface.hpp).
        if (replay::Replaying()) {
            replay::Await(kAdRewardEvent, [this, alive = _life.Watcher()](int) {
                if (alive) GrantBooster();
            });
            return;
        }
        // Not ready yet, the ad shows nothing and the offer stays open to try again.
        if (_services.ads)
            _services.ads->ShowRewardedAD(eRewardedAdType::BoosterBomb, [this] { OnBoosterAdRewarded(); });
        return;
    }
    if (!isSuccess) AnswerBooster(false);
}

void PopupContainer::OnBoosterAdRewarded() {
    // The reward may be reported from another thread: the popups change on the main one.
    _services.Post([this, alive = _life.Watcher()] {
        if (alive) replay::Arrive(kAdRewardEvent, 1, [this](int) { GrantBooster(); });
    });
}

void PopupContainer::GrantBooster() {
    if (_boosterOffer != BoosterOffer::Offered) return;
    _boosterOffer = BoosterOffer::Granting;
    _rewardPopup->Exit();
    _getRewardPopup->Enter(eRewardType::BoosterBomb, 1, [this] { AnswerBooster(true); });
}

void PopupContainer::AnswerBooster(bool isGet) {
    _boosterOffer = BoosterOffer::None;
    popup::InvokeOnce(_boosterEvent, isGet);
}
