// The result popup's retry at its life and coin boundaries, in the real main
// scene (the app's assembly on the headless backend) with the game's own life
// spending: a retry with no life offers one; 12 coins buy it and the new game
// starts at once and spends it again; 11 coins open the shop over the offer and
// no game starts; declining goes back to the lobby.
#include "app/Assembly.hpp"
#include "app/HeadlessGame.hpp"
#include "board/GameManager.hpp"
#include "lobby/Lobby.hpp"
#include "player/Data.hpp"
#include "popups/PopupContainer.hpp"
#include "popups/UIManager.hpp"

#include "HeadlessGameFixture.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

namespace {

struct RetryLifeTest : HeadlessGameFixture {
    void SetUp() override { Start(); }
    Data& Record() { return *Data::Inst; }
    // The game ends with no life left, and its result is up.
    void EndWithLives(std::int32_t lives, std::int32_t coins) {
        ASSERT_TRUE(StepUntil([this] { return !Gm().isGameEnd; }, 300));
        Record().SetLifeCnt(lives);
        Record().SetLifeDate(Record().Now()); // the refill clock gives nothing meanwhile
        Record().SetCoinCnt(coins);
        Gm()._timer = 0.1f;
        ASSERT_TRUE(StepUntil([this] { return Gm().ResultOpened(); }));
        Popups().ResultPopup()._retryBtn->Click();
        game->Step();
    }
};

TEST_F(RetryLifeTest, TwelveCoinsBuyTheLifeAndTheNewGameSpendsIt) {
    EndWithLives(0, 12);
    RewardPopup& offer = Popups().RewardPopup();
    ASSERT_TRUE(offer.IsEnter) << "no life: the offer, not a game";
    EXPECT_TRUE(Gm().ResultOpened()) << "the finished board stays under the offer";
    offer._buyBtn->Click();
    game->Step();
    EXPECT_FALSE(offer.IsEnter);
    EXPECT_EQ(Record().CoinCnt(), 0);
    EXPECT_EQ(Record().LifeCnt(), 0) << "bought, then spent by the new game";
    EXPECT_FALSE(Gm().ResultOpened());
    EXPECT_FALSE(Gm()._allBlock.empty());
    EXPECT_EQ(UIManager::Inst->_panelType, eLobbyPanelType::InGame);
    EXPECT_TRUE(StepUntil([this] { return !Gm().isGameEnd; }, 300)) << "and it plays";
}

TEST_F(RetryLifeTest, ElevenCoinsOpenTheShopOverTheOfferAndNoGameStarts) {
    EndWithLives(0, 11);
    RewardPopup& offer = Popups().RewardPopup();
    ASSERT_TRUE(offer.IsEnter);
    offer._buyBtn->Click();
    game->Step();
    EXPECT_TRUE(offer.IsEnter);
    EXPECT_TRUE(Popups().ShopPopup().IsEnter);
    EXPECT_EQ(UIManager::Inst->OpenPopupStk.back(), &Popups().ShopPopup());
    EXPECT_EQ(Record().CoinCnt(), 11);
    EXPECT_EQ(Record().LifeCnt(), 0);
    EXPECT_TRUE(Gm().ResultOpened()) << "no new game";
}

TEST_F(RetryLifeTest, DecliningTheOfferGoesBackToTheLobby) {
    EndWithLives(0, 100);
    ASSERT_TRUE(Popups().RewardPopup().IsEnter);
    Popups().RewardPopup()._closeBtn->Click();
    game->Step();
    EXPECT_TRUE(Gm()._allBlock.empty());
    EXPECT_EQ(UIManager::Inst->_panelType, eLobbyPanelType::Lobby);
    EXPECT_TRUE(game->Game()->LobbyScreen().Shown());
    EXPECT_EQ(Record().CoinCnt(), 100);
    EXPECT_EQ(UIManager::Inst->OpenPopupStk.size(), 0u);
}

TEST_F(RetryLifeTest, ALifeLeftRetriesAtOnceAndSpendsIt) {
    EndWithLives(2, 0);
    EXPECT_FALSE(Popups().RewardPopup().IsEnter);
    EXPECT_EQ(Record().LifeCnt(), 1);
    EXPECT_FALSE(Gm()._allBlock.empty());
    EXPECT_FALSE(Gm().ResultOpened());
}

} // namespace
