// The Endless game's bomb offer through a real rewarded ad of the local network:
// declined, watched to the end (the reward popup, then the bomb), closed early
// (nothing, and the offer stays), asked before the ads have loaded, and the back
// key at each step. The caller hears exactly one answer.
#include "PopupFixture.hpp"
#include "platform/Graphics.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <thread>

namespace {

struct BoosterOfferTest : ::testing::Test {
    PopupScene s{PopupScene::Ads::Local};
    RewardPopup& offer = s.P().RewardPopup();
    GetRewardPopup& granted = s.P().GetRewardPopup();
    std::vector<bool> answers;

    void Ask() {
        s.P().ClickAddBoosterBtn([this](bool isGet) { answers.push_back(isGet); });
    }
    // Watches the open ad to its end, frame by frame.
    bool WatchToTheEnd() {
        return s.StepUntil([this] { return s.panel.RewardEarned(); }) &&
               s.StepUntil([this] { return granted.IsEnter; });
    }
    // Presses the ad panel's close button through the pointer, as a player would.
    void PressAdClose() {
        EXPECT_EQ(s.Click("Ad/AdPanel/Area/Close"), gt::ui::inspect::ClickResult::Clicked);
    }
};

TEST_F(BoosterOfferTest, TheOfferShowsTheBombWithoutAPriceAndDecliningAnswersNo) {
    Ask();
    ASSERT_TRUE(offer.IsEnter);
    EXPECT_EQ(offer._rewardImg->ArtName(), "booster_bomb");
    EXPECT_FALSE(offer._buyBtn->ActiveSelf());
    EXPECT_TRUE(offer._noBtn->ActiveSelf());
    EXPECT_TRUE(offer._adBtn->ActiveSelf());
    EXPECT_FALSE(offer._rewardCntTxt->ActiveSelf());
    offer._noBtn->Click();
    EXPECT_EQ(answers, std::vector<bool>{false});
    EXPECT_EQ(s.Open(), 0u);
}

TEST_F(BoosterOfferTest, AnAdWatchedToTheEndGrantsTheBombWhenTheRewardIsDismissed) {
    ASSERT_TRUE(s.AdsReady());
    Ask();
    offer._adBtn->Click();
    ASSERT_TRUE(s.panel.IsOpen());
    EXPECT_TRUE(s.ui.BlocksBoard());
    EXPECT_TRUE(s.adLayer->Root().ActiveSelf()) << "the ad is drawn";
    ASSERT_TRUE(WatchToTheEnd());
    EXPECT_FALSE(offer.IsEnter) << "the offer gives way to the reward";
    EXPECT_EQ(granted._rewardImg->ArtName(), "booster_bomb");
    EXPECT_FALSE(granted._rewardCntTxt->ActiveSelf());
    EXPECT_TRUE(answers.empty()) << "the bomb comes when the reward is dismissed";
    PressAdClose(); // the player closes the finished ad
    EXPECT_FALSE(s.panel.IsOpen());
    granted._okBtn->Click();
    EXPECT_EQ(answers, std::vector<bool>{true});
    EXPECT_EQ(s.Open(), 0u);
    EXPECT_FALSE(s.ui.BlocksBoard());
}

TEST_F(BoosterOfferTest, AnAdClosedEarlyGrantsNothingAndTheOfferStaysToTryAgain) {
    ASSERT_TRUE(s.AdsReady());
    Ask();
    offer._adBtn->Click();
    ASSERT_TRUE(s.panel.IsOpen());
    s.Step(10);
    PressAdClose();
    EXPECT_FALSE(s.panel.IsOpen());
    EXPECT_TRUE(s.StepUntil([this] { return s.ads->IsRewardedLoaded(eRewardedAdType::BoosterBomb); }));
    s.Step(5);
    EXPECT_FALSE(granted.IsEnter);
    EXPECT_TRUE(offer.IsEnter);
    EXPECT_TRUE(answers.empty());

    // The second try is watched to the end.
    offer._adBtn->Click();
    ASSERT_TRUE(WatchToTheEnd());
    granted._closeBtn->Click();
    EXPECT_EQ(answers, std::vector<bool>{true});
}

TEST_F(BoosterOfferTest, AskingBeforeTheAdsHaveLoadedShowsNothingAndTheOfferStays) {
    Ask(); // nothing of the network has reached the main thread yet
    offer._adBtn->Click();
    EXPECT_FALSE(s.panel.IsOpen());
    EXPECT_TRUE(offer.IsEnter);
    offer._closeBtn->Click();
    EXPECT_EQ(answers, std::vector<bool>{false});
}

TEST_F(BoosterOfferTest, TheBackKeyClosesTheAdFirstThenDeclinesTheOffer) {
    ASSERT_TRUE(s.AdsReady());
    Ask();
    offer._adBtn->Click();
    ASSERT_TRUE(s.panel.IsOpen());
    s.PressBack();
    EXPECT_FALSE(s.panel.IsOpen());
    EXPECT_TRUE(offer.IsEnter);
    EXPECT_TRUE(answers.empty());
    s.PressBack();
    EXPECT_EQ(answers, std::vector<bool>{false});
    EXPECT_EQ(s.Open(), 0u);
}

TEST_F(BoosterOfferTest, TheBackKeyOnTheRewardStillHandsTheBombOver) {
    ASSERT_TRUE(s.AdsReady());
    Ask();
    offer._adBtn->Click();
    ASSERT_TRUE(WatchToTheEnd());
    s.PressBack(); // closes the finished ad
    ASSERT_TRUE(granted.IsEnter);
    s.PressBack(); // dismisses the reward
    EXPECT_EQ(answers, std::vector<bool>{true});
}

} // namespace
