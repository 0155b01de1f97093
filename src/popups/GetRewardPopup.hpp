// The announcement of a reward that has been granted. Dismissing it (OK, close,
// or the back key: a reward already earned is never lost) runs the granted
// callback, which hands the reward over.
#pragma once
#include "popups/APopup.hpp"
#include "popups/PopupParts.hpp"
#include "popups/RewardTypes.hpp"

#include <cstdint>
#include <functional>

class GetRewardPopup : public APopup {
public:
    using GrantedEvent = std::function<void()>;

    explicit GetRewardPopup(gt::Node* display) : APopup(display) {}

    void Init();
    void Enter(eRewardType type, int cnt, GrantedEvent get);
    void OnBackKey() override { _okBtn.Click(); }

    // Where the flying reward starts (the lobby's life flight).
    const popup::Image& RewardImgTr() const { return _rewardImg; }
    eRewardType Type() const { return _rewardType; }
    std::int32_t Count() const { return _cnt; }

    popup::Image _rewardImg;
    popup::Text _rewardCntTxt;
    popup::Button _okBtn, _closeBtn;

private:
    void Dismiss();

    eRewardType _rewardType = eRewardType::Life;
    std::int32_t _cnt = 1;
    GrantedEvent _getEvent;
};
