// The announcement of a reward that has been granted. Dismissing it (OK, close,
// or the back key: a reward already earned is never lost) runs the granted
// callback, which hands the reward over.
#pragma once
#include "popups/APopup.hpp"
#include "popups/PopupLook.hpp"
#include "popups/RewardTypes.hpp"

#include <cstdint>
#include <functional>

class GetRewardPopup : public APopup {
public:
    using GrantedEvent = std::function<void()>;

    explicit GetRewardPopup(gt::ui::Widget& layer);

    void Init();
    void Enter(eRewardType type, int cnt, GrantedEvent get);
    void OnBackKey() override { Dismiss(); }

    // Where the flying reward starts (the lobby's life flight).
    gt::ui::Widget& RewardImgTr() const { return *_rewardImg; }
    eRewardType Type() const { return _rewardType; }
    std::int32_t Count() const { return _cnt; }

    gt::ui::Picture* _rewardImg = nullptr;
    gt::ui::Text* _rewardCntTxt = nullptr;
    gt::ui::Button* _okBtn = nullptr;
    gt::ui::Button* _closeBtn = nullptr;

private:
    void Dismiss();
    void Bob(bool up);

    popup::Frame _frame;
    gt::ui::Picture* _glow = nullptr;
    gt::Vector2 _rewardHome{};
    eRewardType _rewardType = eRewardType::Life;
    std::int32_t _cnt = 1;
    GrantedEvent _getEvent;
};
