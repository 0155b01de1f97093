// The offer of a reward (a life, a bomb, ...) for coins or for watching a
// rewarded advertisement. Its answer goes to the offer's callback: declined
// (the close and no buttons, and the back key) closes it; paying and watching
// leave it open for the flow that asked, which closes it when the reward is had.
#pragma once
#include "popups/APopup.hpp"
#include "popups/PopupLook.hpp"
#include "popups/RewardTypes.hpp"

class RewardPopup : public APopup {
public:
    explicit RewardPopup(gt::ui::Widget& layer);

    void Init();
    void Enter(eRewardType rewardType, int cnt, GetEvent get);
    // The back key declines the offer, so a flow waiting for the answer goes on.
    void OnBackKey() override { Decline(); }

    eRewardType Type() const { return _rewardType; }

    gt::ui::Picture* _rewardImg = nullptr;
    gt::ui::Text* _rewardCntTxt = nullptr;
    gt::ui::Button* _closeBtn = nullptr;
    gt::ui::Button* _adBtn = nullptr;
    gt::ui::Button* _noBtn = nullptr;
    gt::ui::Button* _buyBtn = nullptr;
    gt::ui::Text* _buyPriceTxt = nullptr;

private:
    void Decline();

    popup::Frame _frame;
    GetEvent _getEvent;
    eRewardType _rewardType = eRewardType::Life;
};
