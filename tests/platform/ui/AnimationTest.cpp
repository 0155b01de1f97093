// Interface animations run on the interface clock (which keeps going while the
// game clock is stopped), start from the widget's current value, replace running
// ones of the same kind, wait their delay and report completion once.
#include "UiFixture.hpp"

#include "platform/Curve.hpp"

using namespace gt;
using namespace gt::ui;

namespace {

class AnimationTest : public UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        // A clock of our own: 0.1 s a frame, whatever the game's clock does.
        root->SetClock([this] { return step; });
        w = hud->Add<Widget>("W");
        w->Place(Align::Center, {100, 100});
    }
    void Tick(int n = 1) {
        for (int i = 0; i < n; ++i)
            root->Update();
    }
    float step = 0.1f;
    Widget* w = nullptr;
};

TEST_F(AnimationTest, ScaleMoveFadeAndRotateReachTheirTargetsOnTheInterfaceClock) {
    Animations& anim = root->Anim();
    int done = 0;
    anim.Scale(*w, 2.0f, 0.5f, Ease::Linear, 0, [&] { ++done; });
    anim.Move(*w, {100, -50}, 1.0f, Ease::Linear);
    anim.Fade(*w, 0.0f, 0.2f);
    anim.Rotate(*w, 90, 0.4f, Ease::Linear);
    Tick(2);
    EXPECT_NEAR(w->Scale().x, 1.4f, 1e-4f);
    EXPECT_NEAR(w->AnchoredPosition().x, 20, 1e-3f);
    EXPECT_NEAR(w->Alpha(), 0.0f, 1e-4f);
    EXPECT_NEAR(w->localRotation, 45, 1e-3f);
    EXPECT_TRUE(anim.IsAnimating(*w));
    Tick(3);
    EXPECT_FLOAT_EQ(w->Scale().x, 2.0f);
    EXPECT_EQ(done, 1);
    Tick(10);
    EXPECT_EQ(done, 1);
    EXPECT_FLOAT_EQ(w->AnchoredPosition().y, -50);
    EXPECT_FALSE(anim.IsAnimating(*w));

    // Only the interface clock drives them: stopped, nothing moves.
    anim.Scale(*w, 1.0f, 0.2f, Ease::Linear);
    step = 0;
    Tick(5);
    EXPECT_FLOAT_EQ(w->Scale().x, 2.0f);
    step = 0.1f;
    Tick(2);
    EXPECT_FLOAT_EQ(w->Scale().x, 1.0f);
}

TEST_F(AnimationTest, ALaterAnimationOfTheSameKindTakesOverAndDelayedOnesWait) {
    Animations& anim = root->Anim();
    int first = 0, second = 0;
    anim.Scale(*w, 3.0f, 1.0f, Ease::Linear, 0, [&] { ++first; });
    Tick(2); // 1.4
    anim.Scale(*w, 0.0f, 0.2f, Ease::Linear, 0, [&] { ++second; });
    Tick(2);
    EXPECT_FLOAT_EQ(w->Scale().x, 0.0f);
    Tick(10);
    EXPECT_EQ(first, 0); // replaced, never completed
    EXPECT_EQ(second, 1);

    // A chain: pop to 1.2, then settle to 1 after a delay; the second starts from where the first ended.
    w->SetScale(0.5f);
    anim.Scale(*w, 1.2f, 0.2f, Ease::Linear);
    anim.Scale(*w, 1.0f, 0.2f, Ease::Linear, 0.2f);
    Tick(2);
    EXPECT_NEAR(w->Scale().x, 1.2f, 1e-4f);
    Tick(1);
    EXPECT_NEAR(w->Scale().x, 1.1f, 1e-4f);
    Tick(1);
    EXPECT_NEAR(w->Scale().x, 1.0f, 1e-4f);
}

TEST_F(AnimationTest, KillStopsOrCompletesAndDestroyingAWidgetStopsItsAnimations) {
    Animations& anim = root->Anim();
    int done = 0;
    anim.Move(*w, {300, 0}, 1.0f, Ease::Linear, 0, [&] { ++done; });
    Tick(3);
    anim.Kill(*w);
    Tick(10);
    EXPECT_NEAR(w->AnchoredPosition().x, 90, 1e-3f);
    EXPECT_EQ(done, 0);
    anim.Move(*w, {300, 0}, 1.0f, Ease::Linear, 0, [&] { ++done; });
    anim.Kill(*w, true);
    EXPECT_FLOAT_EQ(w->AnchoredPosition().x, 300);
    EXPECT_EQ(done, 1);

    Widget* doomed = hud->Add<Widget>("Doomed");
    anim.Scale(*doomed, 2.0f, 1.0f, Ease::Linear, 0, [&] { ++done; });
    anim.After(*doomed, 0.3f, [&] { ++done; });
    EXPECT_EQ(anim.ActiveCount(), 2);
    hud->Detach(doomed).reset();
    EXPECT_EQ(anim.ActiveCount(), 0);
    Tick(20);
    EXPECT_EQ(done, 1);
}

TEST_F(AnimationTest, TextsAreRetypedFromTheLeftAndNumbersCount) {
    auto* score = hud->Add<Text>("Score", "1,000", theme::TextStyle::Heading);
    root->Anim().Retype(*score, "2,500", 0.4f);
    Tick(1);
    EXPECT_EQ(score->Value(), "2,000"); // a quarter: the first character replaced
    Tick(1);
    EXPECT_EQ(score->Value(), "2,500"); // half of five characters rounds to three
    Tick(2);
    EXPECT_EQ(score->Value(), "2,500");

    int done = 0;
    root->Anim().Count(*score, 0, 123456, 1.0f, NumberFormat::Thousands, Ease::Linear, 0, [&] { ++done; });
    EXPECT_EQ(score->Value(), "0");
    Tick(5);
    EXPECT_EQ(score->Value(), "61,728");
    Tick(5);
    EXPECT_EQ(score->Value(), "123,456");
    EXPECT_EQ(done, 1);
}

TEST_F(AnimationTest, CurvesJumpsAndTimers) {
    const Curve pop{{0, 0.5f}, {0.5f, 1.5f}, {1.0f, 1.0f}};
    root->Anim().ScaleCurve(*w, pop, 1.0f);
    EXPECT_FLOAT_EQ(w->Scale().x, 0.5f);
    Tick(5);
    EXPECT_NEAR(w->Scale().x, 1.5f, 1e-4f);
    Tick(5);
    EXPECT_NEAR(w->Scale().x, 1.0f, 1e-4f);

    root->Anim().Jump(*w, {200, 0}, 100, 1.0f, Ease::Linear);
    Tick(5);
    EXPECT_NEAR(w->AnchoredPosition().x, 100, 1e-3f);
    EXPECT_NEAR(w->AnchoredPosition().y, 100, 1e-3f); // the top of the arc
    Tick(5);
    EXPECT_NEAR(w->AnchoredPosition().y, 0, 1e-3f);

    std::vector<int> order;
    root->Anim().After(*w, 0.25f, [&] { order.push_back(2); });
    root->Anim().After(*w, 0.05f, [&] { order.push_back(1); });
    Tick(1);
    EXPECT_EQ(order, std::vector<int>{1});
    Tick(2);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

} // namespace
