// The busy indicator turns two clockwise turns a second on interface time (also
// over a paused game) and only while it shows; the auto switch-off ends an
// object one second after it was switched on, and switching it on again while
// that is pending changes nothing.
#include "platform/Behaviour.hpp"
#include "platform/Engine.hpp"
#include "platform/World.hpp"
#include "platform/ui/Picture.hpp"
#include "platform/ui/Root.hpp"
#include "presentation/ui/AutoDisable.hpp"
#include "presentation/ui/LoadingPanel.hpp"

#include <gtest/gtest.h>

namespace {

struct Scene {
    gt::World world;
    gt::WorldScope scope{world};
    gt::Node canvas{"Canvas"};
    gt::ui::Root ui{&canvas};
    void Step(int frames) {
        for (int i = 0; i < frames; ++i)
            gt::Engine::Step(world, 1.0f / 60.0f);
    }
};

TEST(LoadingPanel, TurnsTwiceClockwiseASecondWhileItShows) {
    Scene s;
    auto* img = s.ui.AddLayer("L", 0)->Add<gt::ui::Picture>("Spinner", "loading_spinner");
    LoadingPanel spinner(*img);
    s.Step(15); // a quarter second: half a turn, clockwise
    EXPECT_NEAR(img->localRotation, -180.0f, 0.5f);
    s.world.SetGamePaused(true);
    s.Step(15);
    EXPECT_NEAR(img->localRotation, 0.0f, 0.5f) << "it keeps turning over a paused game (a full turn)";
    s.world.SetGamePaused(false);
    img->SetActive(false);
    const float held = img->localRotation;
    s.Step(30);
    EXPECT_EQ(img->localRotation, held) << "a hidden indicator does not turn";
}

TEST(AutoDisable, SwitchesOffOneSecondAfterItWasSwitchedOn) {
    Scene s;
    gt::Node target("Toast");
    target.SetActive(false);
    AutoDisable off(target);
    s.Step(10);
    EXPECT_FALSE(off._isEnter);
    target.SetActive(true);
    s.Step(1);
    EXPECT_TRUE(off._isEnter);
    s.Step(30);
    target.SetActive(true); // again, while the switch-off is pending: nothing new
    s.Step(29);
    EXPECT_TRUE(target.ActiveSelf());
    s.Step(2);
    EXPECT_FALSE(target.ActiveSelf()) << "one second after the first switch-on";
    EXPECT_FALSE(off._isEnter);
    target.SetActive(true);
    s.Step(30);
    EXPECT_TRUE(target.ActiveSelf()) << "a new switch-on counts a new second";
    s.Step(32);
    EXPECT_FALSE(target.ActiveSelf());
}

} // namespace
