// The reward offer's layout, its filling by reward, and its answers.
#include "popups/RewardPopup.hpp"

#include "player/Config.hpp"
#include "popups/PopupCallbacks.hpp"
#include "popups/PopupText.hpp"

using namespace gt::ui;

// The buy and no buttons share one place at the bottom of the panel, so only one of them may be
// active at a time. Enter picks which for each reward.
RewardPopup::RewardPopup(Widget& layer) : APopup(nullptr) {
    _frame = popup::BuildFrame(layer, "RewardPopup", {theme::size::PopupWidth, 820}, "FREE GIFT",
                               popup::CloseButton::Yes);
    SetDisplay(_frame.display, _frame.panel);
    _closeBtn = _frame.close;
    Widget& panel = *_frame.panel;

    auto* well = panel.Add<Picture>("Well", theme::art::PanelInset);
    well->Place(Align::Top, {380, 300}, {0, 110});
    _rewardImg = popup::AddIcon(*well, "Reward", Align::Center, {220, 220}, {0, 6});
    _rewardCntTxt =
        popup::AddText(*well, "Count", theme::TextStyle::Heading, Align::BottomRight, {150, 70}, {18, 12});
    _rewardCntTxt->SetAlign(gt::TextAlign::Right);
    popup::AddText(panel, "Pitch", theme::TextStyle::Body, Align::Top, {560, 50}, {0, 430},
                   "Watch a short video to get it free!");

    _adBtn =
        popup::AddButton(panel, "Ad", ButtonStyle::Primary, "WATCH", Align::Bottom,
                         {theme::size::WideButtonWidth, theme::size::ButtonHeight}, {0, 176}, "icon_play");
    // The button has no label of its own: its face carries the coin and the price as separate
    // widgets, placed left and right of the centre.
    _buyBtn = popup::AddButton(panel, "Buy", ButtonStyle::Secondary, {}, Align::Bottom,
                               {theme::size::WideButtonWidth, theme::size::ButtonHeight}, {0, 48});
    // The price with its coin, on the buy button's face.
    auto* coin = popup::AddIcon(_buyBtn->Face(), "Coin", Align::Center, {64, 64}, {-60, 6}, "icon_coin");
    (void)coin;
    _buyPriceTxt =
        popup::AddText(_buyBtn->Face(), "Price", theme::TextStyle::Label, Align::Center, {140, 64}, {40, 6});
    _buyPriceTxt->SetOutline(true, theme::palette::SkyDeep);
    _noBtn = popup::AddButton(panel, "No", ButtonStyle::Danger, "NO THANKS", Align::Bottom,
                              {theme::size::WideButtonWidth, theme::size::ButtonHeight}, {0, 48});
}

// Call this once. Listeners are added and not replaced, so a second call would make one press give
// its answer twice.
void RewardPopup::Init() {
    _closeBtn->AddListener([this] { Decline(); });
    _noBtn->AddListener([this] { Decline(); });
    // Neither paying nor watching calls Exit. The second flag tells them apart: false for coins,
    // true for the advertisement.
    _buyBtn->AddListener([this] { popup::InvokeKept(_getEvent, true, false); });
    _adBtn->AddListener([this] { popup::InvokeKept(_getEvent, true, true); });
}

// The popup closes first, so a callback that makes a new offer at once does not have it closed
// again by this decline.
void RewardPopup::Decline() {
    Exit();
    popup::InvokeOnce(_getEvent, false, false);
}

// The new callback takes the place of the former one, which is not answered from here. All widgets
// are filled before the base class opens the popup.
void RewardPopup::Enter(eRewardType rewardType, int cnt, GetEvent get) {
    _getEvent = std::move(get);
    _rewardType = rewardType;
    // There is no default case: a new reward type needs its own, or the count, buttons and title
    // of the previous offer would stay on show.
    switch (rewardType) {
    // A life is the one reward that can be bought, so it alone shows the buy button and sets a
    // price. A cnt of 3 reads "x3".
    case eRewardType::Life:
        popup::SetFormatted(*_rewardCntTxt, "x{}", cnt);
        _rewardCntTxt->SetActive(true);
        _buyBtn->SetActive(true);
        _noBtn->SetActive(false);
        popup::SetThousands(*_buyPriceTxt, ConstantData::LifePrice);
        _frame.title->SetText("+1 LIFE");
        break;
    // This offer shows no count, so cnt is not used. The label must still be hidden, as an earlier
    // offer may have left it on.
    case eRewardType::MultiColor:
        _rewardCntTxt->SetActive(false);
        _buyBtn->SetActive(false);
        _noBtn->SetActive(true);
        _frame.title->SetText("FREE GIFT");
        break;
    case eRewardType::AddTime:
        popup::SetFormatted(*_rewardCntTxt, "x{}", cnt);
        _rewardCntTxt->SetActive(true);
        _buyBtn->SetActive(false);
        _noBtn->SetActive(true);
        _frame.title->SetText("MORE TIME");
        break;
    case eRewardType::BoosterBomb:
        popup::SetFormatted(*_rewardCntTxt, "x{}", cnt);
        _rewardCntTxt->SetActive(false);
        _buyBtn->SetActive(false);
        _noBtn->SetActive(true);
        _frame.title->SetText("FREE BOMB");
        break;
    }
    // The icon depends on the type alone, so it is set once for all the cases above.
    popup::ShowItemSprite(*_rewardImg, RewardIcon(rewardType));
    APopup::Enter();
}
