// The button pulse: it waits its pause, follows the curve for one second, comes
// back to its own size and waits the same pause again; a button disabled
// mid-pulse goes back to its size at once; a new pause is drawn on every enable.
#include "presentation/ui/ButtonAnimDirection.hpp"

#include "platform/Engine.hpp"
#include "platform/Random.hpp"
#include "platform/Scene.hpp"
#include "platform/World.hpp"
#include "platform/ui/Root.hpp"
#include "platform/ui/Widget.hpp"

#include <gtest/gtest.h>

namespace {

constexpr float kStep = 1.0f / 60.0f;

struct PulseScene {
    gt::World world;
    gt::WorldScope scope{world};
    gt::Node canvas{"Canvas"};
    gt::ui::Root ui{&canvas};
    gt::ui::Widget* button = ui.AddLayer("Lobby", 0)->Add<gt::ui::Widget>("Play");
    ButtonAnimDirection pulse{button, gt::Curve{{0.0f, 1.0f}, {0.5f, 1.5f}, {1.0f, 1.0f}}};

    float Scale() const { return button->localScale.x; }
    // Steps `seconds` of interface time; the highest scale seen on the way.
    float Run(float seconds) {
        float highest = Scale();
        for (int i = 0; i < static_cast<int>(seconds / kStep + 0.5f); ++i) {
            gt::Engine::Step(world, kStep);
            highest = std::max(highest, Scale());
        }
        return highest;
    }
};

TEST(ButtonAnimDirectionTest, APulseFollowsTheCurveForASecondThenRestsAndWaitsTheSamePauseAgain) {
    PulseScene s;
    s.pulse.SetEnabled(true);
    const float pause = s.pulse._activeTime;
    EXPECT_GE(pause, 5.0f);
    EXPECT_LE(pause, 10.0f);
    EXPECT_FLOAT_EQ(s.Run(pause - 0.1f), 1.0f); // still waiting
    const float top = s.Run(1.3f);              // the pulse, through the curve's peak
    EXPECT_NEAR(top, 1.5f, 0.05f);
    EXPECT_FLOAT_EQ(s.Scale(), 1.0f); // back at its size after the second
    EXPECT_FLOAT_EQ(s.pulse._activeTime, pause);
    EXPECT_FLOAT_EQ(s.Run(pause - 0.3f), 1.0f); // the same pause again
    EXPECT_GT(s.Run(1.0f), 1.2f);
}

TEST(ButtonAnimDirectionTest, DisabledMidPulseTheButtonGoesBackToItsSizeAndEachEnableDrawsANewPause) {
    PulseScene s;
    gt::Random::Presentation().Seed(7);
    s.pulse.SetEnabled(true);
    s.Run(s.pulse._activeTime + 0.45f);
    ASSERT_GT(s.Scale(), 1.3f);
    s.pulse.SetEnabled(false);
    EXPECT_FLOAT_EQ(s.Scale(), 1.0f);
    s.Run(3.0f);
    EXPECT_FLOAT_EQ(s.Scale(), 1.0f); // nothing moves while disabled
    std::vector<float> pauses;
    for (int i = 0; i < 6; ++i) {
        s.pulse.SetEnabled(true);
        pauses.push_back(s.pulse._activeTime);
        s.pulse.SetEnabled(false);
    }
    std::sort(pauses.begin(), pauses.end());
    EXPECT_LT(pauses.front(), pauses.back()); // drawn anew, within 5 to 10 seconds
    EXPECT_GE(pauses.front(), 5.0f);
    EXPECT_LE(pauses.back(), 10.0f);
}

} // namespace
