// Filling the granted reward and handing it over when it is dismissed.
#include "popups/GetRewardPopup.hpp"

#include "flow/Bridges.hpp"
#include "popups/PopupCallbacks.hpp"
#include "popups/PopupText.hpp"

void GetRewardPopup::Init() {
    _okBtn.AddListener([this] { Dismiss(); });
    _closeBtn.AddListener([this] { Dismiss(); });
}

void GetRewardPopup::Dismiss() {
    Exit();
    popup::InvokeOnce(_getEvent);
}

void GetRewardPopup::Enter(eRewardType type, int cnt, GrantedEvent get) {
    _rewardType = type;
    _cnt = cnt;
    popup::SetCount(_rewardCntTxt, cnt);
    switch (type) {
    case eRewardType::AddTime:
        _rewardCntTxt.SetActive(true);
        break;
    case eRewardType::MultiColor:
    case eRewardType::BoosterBomb:
        _rewardCntTxt.SetActive(false);
        break;
    case eRewardType::Life:
        _rewardCntTxt.SetActive(true);
        break;
    }
    _rewardImg.SetSprite(RewardIcon(type));
    _getEvent = std::move(get);
    bridge::PlayEffect(bridge::Sound::Level00_complete);
    APopup::Enter();
}
