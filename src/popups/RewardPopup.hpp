// The offer of a reward (a life, a bomb, ...) for coins or for watching a
// rewarded advertisement. Its answer goes to the offer's callback: declined
// (the close and no buttons, and the back key) closes it; paying and watching
// leave it open for the flow that asked, which closes it when the reward is had.
#pragma once
#include "popups/APopup.hpp"
#include "popups/PopupParts.hpp"
#include "popups/RewardTypes.hpp"

class RewardPopup : public APopup {
public:
    explicit RewardPopup(gt::Node* display) : APopup(display) {}

    void Init();
    void Enter(eRewardType rewardType, int cnt, GetEvent get);
    // The back key declines the offer, so a flow waiting for the answer goes on.
    void OnBackKey() override { _noBtn.ActiveSelf() ? _noBtn.Click() : _closeBtn.Click(); }

    eRewardType Type() const { return _rewardType; }

    popup::Image _rewardImg;
    popup::Text _rewardCntTxt;
    popup::Button _closeBtn, _adBtn, _noBtn, _buyBtn;
    popup::Text _buyPriceTxt;

private:
    void Decline();

    GetEvent _getEvent;
    eRewardType _rewardType = eRewardType::Life;
};
