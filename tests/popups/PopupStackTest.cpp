// The stack of open popups: order, a popup closed from under another, the back
// key (the top popup closes without its callbacks; questions answer no, the pause
// resumes, a granted reward is handed over), popups of another scene, and the
// board taking no press while any popup or an advertisement is up.
#include "PopupFixture.hpp"
#include "platform/ui/Root.hpp"
#include "services/ads/AdPanel.hpp"

#include <gtest/gtest.h>

namespace {

struct Answers {
    int ok = 0, cancel = 0, retry = 0, exit = 0;
};

TEST(PopupStack, PopupsStackInOpeningOrderAndEachClosesItsOwnEntry) {
    PopupScene s;
    EXPECT_EQ(s.Open(), 0u);
    s.P().CheckPopup().Enter("A", "a", [] {}, {});
    s.P().AskUseBoosterPopup().Enter(
        "B", "b", [] {}, [] {});
    s.P().RewardPopup().Enter(eRewardType::BoosterBomb, 1, nullptr);
    ASSERT_EQ(s.Open(), 3u);
    EXPECT_EQ(s.Top(), &s.P().RewardPopup());

    // The middle one closes: the other two stay, in their order.
    s.P().AskUseBoosterPopup().Exit();
    ASSERT_EQ(s.Open(), 2u);
    EXPECT_EQ(s.ui.OpenPopupStk[0], &s.P().CheckPopup());
    EXPECT_EQ(s.ui.OpenPopupStk[1], &s.P().RewardPopup());
    EXPECT_FALSE(s.P().AskUseBoosterPopup().Display()->ActiveSelf());
    EXPECT_TRUE(s.P().RewardPopup().Display()->ActiveSelf());

    // A second Exit of a closed popup changes nothing.
    s.P().AskUseBoosterPopup().Exit();
    EXPECT_EQ(s.Open(), 2u);

    // Opening an open popup brings it to the top; it is never on the stack twice.
    s.P().CheckPopup().Enter("A", "again", [] {}, {});
    ASSERT_EQ(s.Open(), 2u);
    EXPECT_EQ(s.Top(), &s.P().CheckPopup());

    s.P().CheckPopup().Exit();
    s.P().RewardPopup().Exit();
    EXPECT_EQ(s.Open(), 0u);
}

TEST(PopupStack, ALaterPopupDrawsAboveTheOnesBeforeItWhateverClosedInBetween) {
    PopupScene s;
    gt::Node* parent = &s.P().Layer();
    const auto index = [&](const APopup& p) {
        const auto& kids = parent->Children();
        for (std::size_t i = 0; i < kids.size(); ++i)
            if (kids[i].get() == p.Display()) return static_cast<int>(i);
        return -1;
    };
    s.P().CheckPopup().Enter("A", "", [] {}, {});
    s.P().RewardPopup().Enter(eRewardType::Life, 1, nullptr);
    s.P().CheckPopup().Exit(); // closed from under the offer
    s.P().GetRewardPopup().Enter(eRewardType::Life, 1, nullptr);
    EXPECT_GT(index(s.P().GetRewardPopup()), index(s.P().RewardPopup()));
    s.P().RewardPopup().Enter(eRewardType::Life, 1, nullptr);
    EXPECT_GT(index(s.P().RewardPopup()), index(s.P().GetRewardPopup()));
}

TEST(PopupStack, TheBackKeyClosesTheTopPopupWithoutItsCallbacks) {
    PopupScene s;
    Answers a;
    s.P().ResultPopup().Init([&] { ++a.retry; }, [&] { ++a.exit; });
    s.data.SetScore(1200);
    s.P().ResultPopup().Enter(false);
    s.P().RankingPopup().Enter(eLeaderBoard::BlitzMode);
    s.P().CheckPopup().Enter("INFO", "Only an OK", [&] { ++a.ok; }, {});
    ASSERT_EQ(s.Open(), 3u);

    s.PressBack(); // the message: closed, its OK does not run
    EXPECT_EQ(s.Open(), 2u);
    EXPECT_FALSE(s.P().CheckPopup().IsEnter);
    EXPECT_EQ(a.ok, 0);

    s.PressBack(); // the ranking over the result: the result stays, nothing of it runs
    EXPECT_EQ(s.Open(), 1u);
    EXPECT_FALSE(s.P().RankingPopup().IsEnter);
    EXPECT_TRUE(s.P().ResultPopup().IsEnter);
    EXPECT_EQ(a.retry + a.exit, 0);

    s.Step(3); // frames without the key close nothing
    EXPECT_EQ(s.Open(), 1u);
}

TEST(PopupStack, TheBackKeyWithNothingOpenReachesTheGameOnly) {
    PopupScene s;
    int free = 0;
    s.ui.onBackKeyFree = [&] { ++free; };
    s.PressBack();
    EXPECT_EQ(free, 1);
    EXPECT_FALSE(s.ui.BackKeyTaken());

    s.P().CheckPopup().Enter("A", "", [] {}, {});
    s.PressBack();
    EXPECT_EQ(free, 1); // the popup took it: the game does not pause behind it
    EXPECT_TRUE(s.ui.BackKeyTaken());
    EXPECT_EQ(s.Open(), 0u);
}

// Popups whose caller waits for an answer get one from the back key, so no game
// waits for ever; each row: what is opened, and what the back key must have run.
TEST(PopupStack, TheBackKeyGivesTheAnswerAWaitingCallerNeeds) {
    {
        PopupScene s;
        Answers a;
        s.P().AskUseBoosterPopup().Enter(
            "INFO", "DO YOU WAND TO USE THE BOMB ITEM?", [&] { ++a.ok; }, [&] { ++a.cancel; });
        s.PressBack();
        EXPECT_EQ(a.cancel, 1) << "the bomb question answers no";
        EXPECT_EQ(a.ok, 0);
        EXPECT_EQ(s.Open(), 0u);
    }
    {
        PopupScene s;
        int declined = 0, other = 0;
        s.P().RewardPopup().Enter(eRewardType::BoosterBomb, 1,
                                  [&](bool ok, bool ad) { (!ok && !ad ? declined : other)++; });
        s.PressBack();
        EXPECT_EQ(declined, 1) << "the offer is declined";
        EXPECT_EQ(other, 0);
        EXPECT_EQ(s.Open(), 0u);
    }
    {
        PopupScene s;
        int granted = 0;
        s.P().GetRewardPopup().Enter(eRewardType::Life, 1, [&] { ++granted; });
        s.PressBack();
        EXPECT_EQ(granted, 1) << "a reward already earned is handed over";
        EXPECT_EQ(s.Open(), 0u);
    }
    {
        PopupScene s;
        int resumed = 0, left = 0;
        s.P().PausePopup().Enter([&] { ++resumed; }, [&] { ++left; });
        s.PressBack();
        EXPECT_EQ(resumed, 1) << "the pause resumes";
        EXPECT_EQ(left, 0);
        EXPECT_EQ(s.Open(), 0u);
    }
    {
        PopupScene s;
        Answers a;
        s.P().ResultPopup().Init([&] { ++a.retry; }, [&] { ++a.exit; });
        s.P().ResultPopup().Enter(false);
        s.PressBack();
        EXPECT_EQ(a.exit, 1) << "the result leaves for the lobby, as its close button does";
        EXPECT_EQ(a.retry, 0);
    }
}

TEST(PopupStack, AQuestionNeverRunsAnAnswerOfAnEarlierOpening) {
    PopupScene s;
    int firstCancel = 0, secondOk = 0;
    s.P().CheckPopup().Enter(
        "Q", "first", [] {}, [&] { ++firstCancel; });
    s.P().CheckPopup().Exit();
    s.P().CheckPopup().Enter("Q", "second", [&] { ++secondOk; }, {});
    EXPECT_TRUE(s.P().CheckPopup()._okBtn->ActiveSelf());
    EXPECT_FALSE(s.P().CheckPopup()._cancelBtn->ActiveSelf());
    s.PressBack(); // no cancel given this time: the popup only closes
    EXPECT_EQ(firstCancel, 0);
    EXPECT_EQ(secondOk, 0);
}

TEST(PopupStack, APopupOfAnotherSceneShowsAndHidesWithoutTheStack) {
    gt::World world;
    gt::WorldScope scope(world);
    gt::ui::Root title{nullptr};
    gt::ui::Widget* layer = title.AddLayer("Popups", 100);
    {
        // Before any UI manager exists, and its button closes it.
        CheckPopup error(*layer, ePopupScene::Other);
        error.Init();
        int ok = 0;
        error.Enter("ERROR", "Check network connection", [&] { ++ok; }, {});
        EXPECT_TRUE(error.Display()->ActiveSelf());
        error._okBtn->Click();
        EXPECT_FALSE(error.Display()->ActiveSelf());
        EXPECT_EQ(ok, 1);
    }
    UIManager ui;
    CheckPopup error(*layer, ePopupScene::Other);
    error.Init();
    error.Enter("ERROR", "Check network connection", [] {}, {});
    EXPECT_TRUE(error.IsEnter);
    EXPECT_TRUE(ui.OpenPopupStk.empty());
    EXPECT_FALSE(ui.BlocksBoard());
    error.Exit();
    EXPECT_FALSE(error.Display()->ActiveSelf());
    EXPECT_TRUE(ui.OpenPopupStk.empty());
}

TEST(PopupStack, APopupDestroyedWhileOpenLeavesTheStack) {
    gt::World world;
    gt::WorldScope scope(world);
    gt::ui::Root interface { nullptr };
    gt::ui::Widget* layer = interface.AddLayer("Popups", 100);
    UIManager ui;
    {
        CheckPopup popup(*layer);
        popup.Enter("A", "", [] {}, {});
        EXPECT_EQ(ui.OpenPopupStk.size(), 1u);
    }
    EXPECT_TRUE(ui.OpenPopupStk.empty());
    EXPECT_FALSE(ui.BlocksBoard());
}

TEST(PopupStack, StartingOrLeavingAGameClosesEveryPopupOfTheLastOne) {
    PopupScene s;
    int answered = 0;
    s.P().ClickAddBoosterBtn([&](bool) { ++answered; });
    s.P().PausePopup().Enter([] {}, [] {});
    s.P().ResultPopup().Enter(false);
    ASSERT_EQ(s.Open(), 3u);
    s.ui.GameStart(false); // outside a step: at once
    EXPECT_EQ(s.Open(), 0u);
    EXPECT_FALSE(s.ui.BlocksBoard());
    EXPECT_EQ(answered, 0); // closed, not answered: the game that asked is gone
    for (APopup* p : {static_cast<APopup*>(&s.P().RewardPopup()), static_cast<APopup*>(&s.P().PausePopup()),
                      static_cast<APopup*>(&s.P().ResultPopup())})
        EXPECT_FALSE(p->Display()->ActiveSelf());
}

TEST(PopupStack, AnAdvertisementCoversTheBoardAndTheBackKeyClosesItFirst) {
    PopupScene s;
    AdPanel panel(AdPanel::Settings{5.0f, 0.0f});
    s.ui.SetAdPanel(&panel);
    int earned = 0, closed = 0;
    s.P().RewardPopup().Enter(eRewardType::BoosterBomb, 1, nullptr);
    ASSERT_TRUE(panel.Open(AdPanel::Kind::Rewarded, {"Ad", "An ad", false},
                           {nullptr, [&] { ++earned; }, [&] { ++closed; }}));
    EXPECT_TRUE(s.ui.BlocksBoard());
    s.PressBack();
    EXPECT_FALSE(panel.IsOpen());
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(earned, 0); // closed early: no reward
    EXPECT_TRUE(s.P().RewardPopup().IsEnter) << "the offer under the ad stays";
    s.ui.SetAdPanel(nullptr);
}

} // namespace
