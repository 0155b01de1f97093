// The lobby on the headless backend: the life texts by the clock, the coins, the
// mode buttons' life check, and the add-life offer with every coin and life
// boundary (5 lives, 11 against 12 coins, a life that arrived while the offer
// was open, an ad that pays, an ad closed early, the back key).
#include "LobbyFixture.hpp"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using gt::ui::inspect::ClickResult;

namespace {

// Converts a chrono duration to the record's tick unit, so that the tests can write plain lengths
// such as 12min or 4min + 59s. The explicit cast also accepts lengths that would not convert to
// UtcTicks implicitly.
UtcTicks Ticks(auto d) {
    return std::chrono::duration_cast<UtcTicks>(d);
}

TEST(Lobby, LivesAndTheirCountdownFollowTheClockEveryFrame) {
    LobbyScene s;
    // Twelve minutes hold two full five-minute periods: 2 + 2 = 4 lives. The two minutes left over
    // count towards the next life, so 03:00 remains.
    s.SetLives(2, Ticks(12min));
    s.Step();
    EXPECT_EQ(s.lobby->_lifeCntTxt->Value(), "4");
    EXPECT_EQ(s.lobby->_lifeTimeTxt->Value(), "03:00");
    EXPECT_TRUE(s.lobby->_lifeAddBtn->ActiveSelf());
    // 3:00 less 1:01 leaves 01:59, so no life is due yet.
    s.now += 61s;
    s.Step();
    EXPECT_EQ(s.lobby->_lifeTimeTxt->Value(), "01:59");
    // 119 seconds were left and 120 pass: the fifth life arrives, the count is at its cap and MAX
    // replaces the countdown.
    s.now += 2min;
    s.Step();
    EXPECT_EQ(s.lobby->_lifeCntTxt->Value(), "5");
    EXPECT_EQ(s.lobby->_lifeTimeTxt->Value(), "MAX");
    EXPECT_FALSE(s.lobby->_lifeAddBtn->ActiveSelf()) << "nothing to add to a full count";
}

TEST(Lobby, AFirstFrameAfterThreeHoursClosedShowsFiveLives) {
    LobbyScene s;
    // Three hours are 36 periods of five minutes, but the cap lets only five of them become lives.
    s.SetLives(0, Ticks(3h));
    s.Step();
    EXPECT_EQ(s.lobby->_lifeCntTxt->Value(), "5");
    EXPECT_EQ(s.lobby->_lifeTimeTxt->Value(), "MAX");
}

TEST(Lobby, TheCoinTextFollowsEveryChangeOfTheRecord) {
    LobbyScene s;
    EXPECT_EQ(s.lobby->_coinCntTxt->Value(), "0");
    // No frame is stepped before the next check: the change of the record itself must update the
    // text, unlike the countdown, which is checked after a step.
    s.data.SetCoinCnt(1234567);
    EXPECT_EQ(s.lobby->_coinCntTxt->Value(), "1,234,567");
}

TEST(Lobby, AModeButtonWithNoLifeOpensTheOfferInsteadOfAGame) {
    LobbyScene s;
    // One minute is less than a period, so the step below cannot grant a life and the button
    // really meets a count of zero.
    s.SetLives(0, Ticks(1min));
    s.Step();
    // Clicked only says that the press reached the button. The life check comes after it, so the
    // outcome is read from the offer and the panel type.
    EXPECT_EQ(s.Click("Lobby/Panel/Blitz"), ClickResult::Clicked);
    s.Step();
    EXPECT_TRUE(s.Offer().IsEnter);
    EXPECT_EQ(s.ui._panelType, eLobbyPanelType::Lobby) << "no game started";
    EXPECT_TRUE(s.lobby->Shown());
}

TEST(Lobby, AModeButtonWithALifeLeavesTheLobbyForAGameOfItsMode) {
    // The record is used as loaded, without SetLives: the test relies on a new record holding at
    // least one life.
    LobbyScene s;
    EXPECT_EQ(s.Click("Lobby/Panel/Endless"), ClickResult::Clicked);
    s.Step();
    EXPECT_EQ(s.ui._mode, eGameMode::Endless);
    EXPECT_EQ(s.ui._panelType, eLobbyPanelType::InGame);
    EXPECT_FALSE(s.lobby->Shown());
    EXPECT_FALSE(s.lobby->_lobbyPanel->ActiveSelf());
    EXPECT_FALSE(s.lobby->_coinRoot->ActiveSelf());
    // The way back must undo what the start did: the panel type returns to Lobby and the lobby's
    // panel is active again.
    s.ui.GameExit();
    s.Step();
    EXPECT_EQ(s.ui._panelType, eLobbyPanelType::Lobby);
    EXPECT_TRUE(s.lobby->_lobbyPanel->ActiveSelf());
}

TEST(Lobby, TheBackKeyWithNoPopupDoesNothingAndWithOneClosesIt) {
    LobbyScene s;
    s.SetLives(3, Ticks(1min));
    s.PressBack();
    EXPECT_EQ(s.Open(), 0u);
    EXPECT_TRUE(s.lobby->Shown());
    // Calls the popup container's handler directly instead of pressing the button in the scene.
    // With 3 of 5 lives there is room for one more, so the offer opens.
    s.popups->ClickAddLifeBtn();
    ASSERT_TRUE(s.Offer().IsEnter);
    s.PressBack();
    EXPECT_FALSE(s.Offer().IsEnter) << "the back key declines the offer";
    EXPECT_EQ(s.data.LifeCnt(), 3);
}

// ---- the add-life offer ----

TEST(LifeOffer, AFullCountOpensNothing) {
    LobbyScene s;
    // The coins would pay for a life, so it is the full count of the new record, not a lack of
    // coins, that keeps the offer closed.
    s.data.SetCoinCnt(100);
    s.popups->ClickAddLifeBtn();
    EXPECT_EQ(s.Open(), 0u);
}

TEST(LifeOffer, CoinsAgainstThePriceOfALife) {
    struct Case {
        std::int32_t coins;
        bool bought;
    } cases[] = {{11, false}, {12, true}, {13, true}, {0, false}};
    // Each case gets its own scene, so no coins, lives or open popups carry over. The price of 12
    // is inclusive: 12 coins buy and leave 0, 13 leave 1, while 11 buy nothing.
    for (const Case& c : cases) {
        LobbyScene s;
        // The date is only a minute old, so the clock adds nothing and a count of 4 can come only
        // from the purchase.
        s.SetLives(3, Ticks(1min));
        s.data.SetCoinCnt(c.coins);
        s.popups->ClickAddLifeBtn();
        ASSERT_TRUE(s.Offer().IsEnter);
        EXPECT_EQ(s.Offer()._buyPriceTxt->Value(), "12");
        s.Offer()._buyBtn->Click();
        s.Step();
        if (c.bought) {
            EXPECT_EQ(s.data.CoinCnt(), c.coins - 12) << c.coins;
            EXPECT_EQ(s.data.LifeCnt(), 4) << c.coins;
            EXPECT_FALSE(s.Offer().IsEnter) << c.coins;
            EXPECT_TRUE(s.lobby->Flight().Flying()) << "the life flies to the counter";
            EXPECT_FALSE(s.popups->ShopPopup().IsEnter);
        } else {
            EXPECT_EQ(s.data.CoinCnt(), c.coins) << c.coins;
            EXPECT_EQ(s.data.LifeCnt(), 3) << c.coins;
            EXPECT_TRUE(s.Offer().IsEnter) << "the offer stays under the shop";
            EXPECT_TRUE(s.popups->ShopPopup().IsEnter) << "too few coins open the shop";
            EXPECT_EQ(s.Top(), &s.popups->ShopPopup());
            EXPECT_FALSE(s.lobby->Flight().Flying());
        }
    }
}

TEST(LifeOffer, TheLifeFlightEndsOnTheCounterWithItsBurst) {
    LobbyScene s;
    s.SetLives(3, Ticks(1min));
    s.data.SetCoinCnt(12);
    s.popups->ClickAddLifeBtn();
    s.Offer()._buyBtn->Click();
    s.Step(60); // one second in: still in the air
    EXPECT_TRUE(s.lobby->Flight().Flying());
    // The flight must end during its second second; one arrival then shows that the landing was
    // counted once.
    s.Step(60);
    EXPECT_FALSE(s.lobby->Flight().Flying());
    EXPECT_EQ(s.lobby->Flight().Arrivals(), 1);
    EXPECT_TRUE(s.lobby->Flight().Fx().ActiveSelf());
    s.Step(70); // 1.1 s later the burst is gone
    EXPECT_FALSE(s.lobby->Flight().Fx().ActiveSelf());
    EXPECT_EQ(s.lobby->Flight().Icon().Scale().x, 1.0f);
}

TEST(LifeOffer, ALifeThatCameWhileTheOfferWasOpenIsNotSoldAgain) {
    LobbyScene s;
    // One second short of a period: the first step leaves 4 lives, so the offer can still open.
    // Two seconds later 5:01 have passed and the clock grants the fifth.
    s.SetLives(4, Ticks(4min + 59s));
    s.data.SetCoinCnt(30);
    s.Step();
    s.popups->ClickAddLifeBtn();
    ASSERT_TRUE(s.Offer().IsEnter);
    s.now += 2s; // the clock fills the count under the open offer
    s.Step();
    ASSERT_EQ(s.data.LifeCnt(), 5);
    s.Offer()._buyBtn->Click();
    EXPECT_EQ(s.data.CoinCnt(), 30) << "no coins for a life the full count would swallow";
    EXPECT_FALSE(s.Offer().IsEnter);
}

TEST(LifeOffer, DecliningOnlyClosesTheOffer) {
    LobbyScene s;
    s.SetLives(2, Ticks(1min));
    // Enough for a life, so a purchase made by mistake would show as 38 coins and 3 lives.
    s.data.SetCoinCnt(50);
    s.popups->ClickAddLifeBtn();
    s.Offer()._closeBtn->Click();
    s.Step();
    EXPECT_EQ(s.Open(), 0u);
    EXPECT_EQ(s.data.CoinCnt(), 50);
    EXPECT_EQ(s.data.LifeCnt(), 2);
    EXPECT_EQ(s.ui._panelType, eLobbyPanelType::Lobby);
}

TEST(LifeOffer, AnAdsLifeArrivesWhenTheRewardIsDismissedTogetherWithTheOfferClosing) {
    LobbyScene s{LobbyScene::Ads::Local};
    // The ad must be loaded before the offer's ad button is pressed; AdsReady drains the queue
    // until it is.
    ASSERT_TRUE(s.AdsReady());
    s.SetLives(1, Ticks(1min));
    s.popups->ClickAddLifeBtn();
    s.Offer()._adBtn->Click();
    ASSERT_TRUE(s.panel.IsOpen());
    ASSERT_TRUE(s.StepUntil([&] { return s.Granted().IsEnter; }));
    EXPECT_TRUE(s.Offer().IsEnter) << "the offer stays beneath the reward";
    EXPECT_EQ(s.data.LifeCnt(), 1) << "not yet: the life comes when the reward is dismissed";
    // The finished ad still lies over the reward, so it is closed first. The OK click then hands
    // over the life and closes the offer, both checked without another step.
    EXPECT_EQ(s.Click("Ad/AdPanel/Area/Close"), ClickResult::Clicked);
    s.Granted()._okBtn->Click();
    EXPECT_EQ(s.data.LifeCnt(), 2);
    EXPECT_FALSE(s.Offer().IsEnter);
    EXPECT_EQ(s.Open(), 0u);
    EXPECT_TRUE(s.lobby->Flight().Flying());
}

TEST(LifeOffer, TheBackKeyOnTheRewardStillHandsTheLifeOver) {
    LobbyScene s{LobbyScene::Ads::Local};
    ASSERT_TRUE(s.AdsReady());
    s.SetLives(1, Ticks(1min));
    s.popups->ClickAddLifeBtn();
    s.Offer()._adBtn->Click();
    ASSERT_TRUE(s.StepUntil([&] { return s.Granted().IsEnter; }));
    // Back presses act on the topmost layer first, so two are needed, and the second must grant
    // the life just as the OK button does.
    s.PressBack(); // closes the finished ad
    s.PressBack(); // dismisses the reward
    EXPECT_EQ(s.data.LifeCnt(), 2);
    EXPECT_EQ(s.Open(), 0u);
}

TEST(LifeOffer, AnAdClosedEarlyGrantsNothingAndTheOfferStays) {
    LobbyScene s{LobbyScene::Ads::Local};
    ASSERT_TRUE(s.AdsReady());
    s.SetLives(1, Ticks(1min));
    s.popups->ClickAddLifeBtn();
    s.Offer()._adBtn->Click();
    ASSERT_TRUE(s.panel.IsOpen());
    // Five frames are too few to earn the reward, so this close counts as leaving early.
    s.Step(5);
    EXPECT_EQ(s.Click("Ad/AdPanel/Area/Close"), ClickResult::Clicked);
    // Waiting until a rewarded ad is loaded, and then five more frames, gives a late reward time
    // to appear before the checks.
    s.StepUntil([&] { return s.ads->IsRewardedLoaded(eRewardedAdType::LobbyAds); });
    s.Step(5);
    EXPECT_FALSE(s.Granted().IsEnter);
    EXPECT_TRUE(s.Offer().IsEnter);
    EXPECT_EQ(s.data.LifeCnt(), 1);
}

// ---- the retry offer (the result popup has closed itself) ----

TEST(RetryOffer, WithALifeLeftTheGameStartsAgainAtOnce) {
    LobbyScene s;
    s.ui.GameStart(false);
    s.Step();
    s.SetLives(1, Ticks(1min));
    s.popups->ClickResultPopupRetryBtn();
    EXPECT_EQ(s.Open(), 0u) << "no offer";
    s.Step();
    EXPECT_EQ(s.ui._panelType, eLobbyPanelType::InGame);
}

// Unlike in the lobby, the answer here also decides where the player goes: declining leads from
// the game to the lobby, buying leads to a new game. With 11 coins nothing is decided yet, so the
// panel stays InGame beneath the shop and the offer. After a purchase the count is still 0 + 1 = 1
// once the game has started, so the start itself has not lowered it.
TEST(RetryOffer, WithoutALifeTheOfferDecidesBetweenTheLobbyAndANewGame) {
    struct Case {
        const char* what;
        std::int32_t coins;
        enum { Decline, Buy, Back } answer;
        std::int32_t coinsAfter;
        std::int32_t livesAfter;
        bool offerOpen, shopOpen;
        eLobbyPanelType panel;
    } cases[] = {
        {"declined: back to the lobby", 50, Case::Decline, 50, 0, false, false, eLobbyPanelType::Lobby},
        {"the back key declines too", 50, Case::Back, 50, 0, false, false, eLobbyPanelType::Lobby},
        {"12 coins buy the life and the game starts", 12, Case::Buy, 0, 1, false, false,
         eLobbyPanelType::InGame},
        {"11 coins open the shop over the offer", 11, Case::Buy, 11, 0, true, true, eLobbyPanelType::InGame},
    };
    for (const Case& c : cases) {
        LobbyScene s;
        s.ui.GameStart(false);
        // Puts the panel type at InGame first, so that Lobby after declining is a real change.
        s.Step();
        s.SetLives(0, Ticks(1min));
        s.data.SetCoinCnt(c.coins);
        s.popups->ClickResultPopupRetryBtn();
        ASSERT_TRUE(s.Offer().IsEnter) << c.what;
        if (c.answer == Case::Decline) s.Offer()._closeBtn->Click();
        if (c.answer == Case::Back) s.PressBack();
        if (c.answer == Case::Buy) s.Offer()._buyBtn->Click();
        s.Step();
        EXPECT_EQ(s.data.CoinCnt(), c.coinsAfter) << c.what;
        EXPECT_EQ(s.data.LifeCnt(), c.livesAfter) << c.what;
        EXPECT_EQ(s.Offer().IsEnter, c.offerOpen) << c.what;
        EXPECT_EQ(s.popups->ShopPopup().IsEnter, c.shopOpen) << c.what;
        EXPECT_EQ(s.ui._panelType, c.panel) << c.what;
    }
}

TEST(RetryOffer, AnAdsLifeStartsTheRetryWhenTheRewardIsDismissed) {
    LobbyScene s{LobbyScene::Ads::Local};
    ASSERT_TRUE(s.AdsReady());
    s.ui.GameStart(false);
    s.Step();
    s.SetLives(0, Ticks(1min));
    s.popups->ClickResultPopupRetryBtn();
    s.Offer()._adBtn->Click();
    ASSERT_TRUE(s.StepUntil([&] { return s.Granted().IsEnter; }));
    // In the lobby the offer waits beneath the reward; here it has closed already, so dismissing
    // the reward leaves no popup over the new game.
    EXPECT_FALSE(s.Offer().IsEnter) << "the retry's offer gives way to the reward";
    EXPECT_EQ(s.Click("Ad/AdPanel/Area/Close"), ClickResult::Clicked);
    s.Granted()._okBtn->Click();
    EXPECT_EQ(s.data.LifeCnt(), 1);
    s.Step();
    EXPECT_EQ(s.Open(), 0u);
    EXPECT_EQ(s.ui._panelType, eLobbyPanelType::InGame);
}

} // namespace

namespace {

// ---- the way back from a game, and the busy overlay ----

TEST(LobbyReturn, LeavingAGameMayShowTheInterstitialAndARetryNever) {
    LobbyScene s{LobbyScene::Ads::Local}; // its draw always falls under the 50 % chance
    // With the interstitial loaded and the draw in its favour, a closed ad panel after the retry
    // shows that a retry does not ask for one.
    ASSERT_TRUE(s.queue.DrainUntil([&] { return s.ads->IsInterstitialLoaded(); }));
    s.ui.GameStart(false);
    s.Step();
    // Lives are left, so the retry skips the offer and starts the next game directly.
    s.SetLives(3, UtcTicks(0));
    s.popups->ClickResultPopupRetryBtn(); // a retry goes straight into the next game
    s.Step();
    EXPECT_FALSE(s.panel.IsOpen());
    s.ui.GameExit();
    s.Step();
    EXPECT_TRUE(s.panel.IsOpen()) << "the interstitial on the way back";
    EXPECT_TRUE(s.lobby->Shown()) << "over the lobby";
    s.PressBack(); // the back key closes the advertisement
    EXPECT_FALSE(s.panel.IsOpen());
    EXPECT_TRUE(s.lobby->Shown());
}

TEST(LobbyReturn, TheBusyOverlayTakesEveryPressWhileItShows) {
    LobbyScene s;
    s.Step();
    s.ui.SetLoadingPanelActive(true);
    s.Step();
    // Covered means that something above the button took the press. The same path gives Clicked
    // once the overlay is gone, so the overlay alone made the difference.
    EXPECT_EQ(s.Click("Lobby/Panel/Blitz"), ClickResult::Covered);
    EXPECT_EQ(s.ui._panelType, eLobbyPanelType::Lobby);
    s.ui.SetLoadingPanelActive(false);
    s.Step();
    EXPECT_EQ(s.Click("Lobby/Panel/Blitz"), ClickResult::Clicked);
}

} // namespace
