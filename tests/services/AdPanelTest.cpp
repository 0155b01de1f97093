// The ad panel: a rewarded ad grants once its countdown has run out and never
// when closed before; what the view is told; an interstitial's panel.
#include "services/ads/AdPanel.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct ViewProbe : IAdPanelView {
    std::vector<std::string> calls;
    void OnAdPanelOpened(const AdPanel& p) override {
        calls.push_back("open " + std::to_string(p.ShownSeconds()));
    }
    void OnAdPanelChanged(const AdPanel& p) override {
        calls.push_back(p.GetState() == AdPanel::State::Done ? "done" : std::to_string(p.ShownSeconds()));
    }
    void OnAdPanelClosed() override { calls.push_back("closed"); }
};

struct Counts {
    int opened = 0, earned = 0, closed = 0;
    AdPanel::Outcome Outcome() {
        return {[this] { ++opened; }, [this] { ++earned; }, [this] { ++closed; }};
    }
};

// Steps the panel at 60 frames a second for `seconds`.
void Step(AdPanel& panel, double seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 60.0 + 0.5); ++i)
        panel.Update(1.0f / 60.0f);
}

} // namespace

TEST(AdPanelTest, ARewardedAdGrantsWhenItsCountdownEndsAndTheViewSeesEverySecond) {
    AdPanel panel; // 5 s by default
    ViewProbe view;
    panel.SetView(&view);
    Counts c;
    ASSERT_TRUE(panel.Open(AdPanel::Kind::Rewarded, {"Blitz mode", "text", true}, c.Outcome()));
    EXPECT_EQ(c.opened, 1);
    Step(panel, 4.9);
    EXPECT_EQ(c.earned, 0);
    EXPECT_EQ(panel.ShownSeconds(), 1);
    Step(panel, 0.2);
    EXPECT_EQ(c.earned, 1);
    EXPECT_TRUE(panel.RewardEarned());
    Step(panel, 10.0); // stays up until closed, granting nothing more
    EXPECT_EQ(c.earned, 1);
    EXPECT_EQ(c.closed, 0);
    panel.Close();
    panel.Close();
    EXPECT_EQ(c.closed, 1);
    EXPECT_FALSE(panel.IsOpen());
    EXPECT_EQ(view.calls, (std::vector<std::string>{"open 5", "4", "3", "2", "1", "done", "closed"}));
}

TEST(AdPanelTest, ClosedBeforeTheEndARewardedAdGrantsNothing) {
    for (double watched : {0.0, 1.0, 4.95}) {
        AdPanel panel;
        Counts c;
        panel.Open(AdPanel::Kind::Rewarded, {}, c.Outcome());
        Step(panel, watched);
        panel.Close();
        Step(panel, 10.0);
        EXPECT_EQ(c.earned, 0) << watched;
        EXPECT_EQ(c.closed, 1);
    }
}

TEST(AdPanelTest, TheCountdownIsASettingAndOnePanelShowsAtATime) {
    AdPanel panel(AdPanel::Settings{2.0f, 0.0f});
    Counts rewarded, other;
    ASSERT_TRUE(panel.Open(AdPanel::Kind::Rewarded, {}, rewarded.Outcome()));
    EXPECT_FALSE(panel.Open(AdPanel::Kind::Interstitial, {}, other.Outcome()));
    EXPECT_EQ(other.opened, 0);
    Step(panel, 2.0);
    EXPECT_EQ(rewarded.earned, 1);
    panel.Close();

    // An interstitial has nothing to earn and can be closed at once.
    Counts inter;
    ASSERT_TRUE(panel.Open(AdPanel::Kind::Interstitial, {}, inter.Outcome()));
    EXPECT_EQ(panel.GetState(), AdPanel::State::Done);
    panel.Close();
    EXPECT_EQ(inter.earned, 0);
    EXPECT_EQ(inter.closed, 1);
    EXPECT_EQ(rewarded.closed, 1);
}
