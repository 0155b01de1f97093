// The granted reward's layout, and handing it over when it is dismissed.
#include "popups/GetRewardPopup.hpp"

#include "platform/ui/Root.hpp"
#include "popups/PopupCallbacks.hpp"
#include "popups/PopupText.hpp"
#include "presentation/sound/SoundBridge.hpp"

using namespace gt::ui;

// Lays the popup out once; after that each Enter fills in the reward, stores the handover callback
// and starts the bobbing. OK, the close button and the back key all end in Dismiss, which closes
// the popup, stops the motion and runs the callback. Init only adds listeners, so one call is
// enough.
GetRewardPopup::GetRewardPopup(Widget& layer) : APopup(nullptr) {
    _frame = popup::BuildFrame(layer, "GetRewardPopup", {theme::size::PopupWidth, 700}, "REWARD!",
                               popup::CloseButton::Yes);
    SetDisplay(_frame.display, _frame.panel);
    _closeBtn = _frame.close;
    Widget& panel = *_frame.panel;
    // Golden rays behind the reward, which bobs gently over them.
    _glow = popup::AddIcon(panel, "Glow", Align::Center, {440, 440}, {0, 60}, "reward_burst");
    _rewardImg = popup::AddIcon(panel, "Reward", Align::Center, {210, 210}, {0, 60});
    _rewardCntTxt =
        popup::AddText(panel, "Count", theme::TextStyle::Heading, Align::Center, {160, 70}, {120, -20});
    // Bob measures both ends of its swing from this fixed point, so repeated swings cannot drift.
    _rewardHome = _rewardImg->AnchoredPosition();
    popup::AddText(panel, "Note", theme::TextStyle::Body, Align::Bottom, {560, 50}, {0, 190}, "It's yours!");
    _okBtn = popup::AddButton(panel, "Ok", ButtonStyle::Primary, "OK", Align::Bottom,
                              {theme::size::ButtonWidth, theme::size::ButtonHeight}, {0, 52});
}

void GetRewardPopup::Bob(bool up) {
    // Up and down for as long as the popup is open (the animation goes with the popup's Exit).
    _rewardImg->GetRoot().Anim().Move(*_rewardImg, _rewardHome + gt::Vector2{0, up ? 14.0f : 0.0f}, 0.7f,
                                      gt::Ease::InOutSine, 0, [this, up] { Bob(!up); });
}

void GetRewardPopup::Init() {
    _okBtn->AddListener([this] { Dismiss(); });
    _closeBtn->AddListener([this] { Dismiss(); });
}

void GetRewardPopup::Dismiss() {
    Exit();
    // The running leg is killed before the position is reset, or it would move the picture off
    // home again.
    _rewardImg->GetRoot().Anim().Kill(*_rewardImg);
    _rewardImg->SetAnchoredPosition(_rewardHome);
    // Runs last because the callback may open this popup again, and the clean-up above would then
    // undo the new opening. The slot is emptied, so a second Dismiss hands nothing over.
    popup::InvokeOnce(_getEvent);
}

void GetRewardPopup::Enter(eRewardType type, int cnt, GrantedEvent get) {
    _rewardType = type;
    _cnt = cnt;
    popup::SetFormatted(*_rewardCntTxt, "x{}", cnt);
    switch (type) {
    case eRewardType::AddTime:
        _rewardCntTxt->SetActive(true);
        break;
    case eRewardType::MultiColor:
    case eRewardType::BoosterBomb:
        _rewardCntTxt->SetActive(false);
        break;
    case eRewardType::Life:
        _rewardCntTxt->SetActive(true);
        break;
    }
    popup::ShowItemSprite(*_rewardImg, RewardIcon(type));
    _getEvent = std::move(get);
    bridge::PlayEffect(bridge::Sound::Level00_complete);
    APopup::Enter();
    Bob(true);
}
