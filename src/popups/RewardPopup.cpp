// Filling the reward offer by its reward, and its answers.
#include "popups/RewardPopup.hpp"

#include "player/Config.hpp"
#include "popups/PopupCallbacks.hpp"
#include "popups/PopupText.hpp"

void RewardPopup::Init() {
    _closeBtn.AddListener([this] { Decline(); });
    _noBtn.AddListener([this] { Decline(); });
    _buyBtn.AddListener([this] { popup::InvokeKept(_getEvent, true, false); });
    _adBtn.AddListener([this] { popup::InvokeKept(_getEvent, true, true); });
}

void RewardPopup::Decline() {
    Exit();
    popup::InvokeOnce(_getEvent, false, false);
}

void RewardPopup::Enter(eRewardType rewardType, int cnt, GetEvent get) {
    _getEvent = std::move(get);
    _rewardType = rewardType;
    switch (rewardType) {
    case eRewardType::Life:
        popup::SetCount(_rewardCntTxt, cnt);
        _rewardCntTxt.SetActive(true);
        _buyBtn.SetActive(true);
        _noBtn.SetActive(false);
        popup::SetThousands(_buyPriceTxt, ConstantData::LifePrice);
        break;
    case eRewardType::MultiColor:
        _rewardCntTxt.SetActive(false);
        _buyBtn.SetActive(false);
        _noBtn.SetActive(true);
        break;
    case eRewardType::AddTime:
        popup::SetCount(_rewardCntTxt, cnt);
        _rewardCntTxt.SetActive(true);
        _buyBtn.SetActive(false);
        _noBtn.SetActive(true);
        break;
    case eRewardType::BoosterBomb:
        popup::SetCount(_rewardCntTxt, cnt);
        _rewardCntTxt.SetActive(false);
        _buyBtn.SetActive(false);
        _noBtn.SetActive(true);
        break;
    }
    _rewardImg.SetSprite(RewardIcon(rewardType));
    APopup::Enter();
}
