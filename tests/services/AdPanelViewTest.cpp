// The ad panel's drawing: hidden until an ad opens, the countdown text follows
// the panel, the backdrop covers the whole window, and only a press on the
// close button closes it (every press is kept from the game while it is up).
#include "services/ads/AdPanelView.hpp"

#include "platform/Graphics.hpp"
#include "platform/Scene.hpp"
#include "platform/headless/HeadlessBackend.hpp"
#include "presentation/atlas/AtlasManager.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

TEST(AdPanelViewTest, ShowsTheAdWithItsCountdownAndClosesFromItsButton) {
    gt::HeadlessBackend::Options o;
    o.width = 360;
    o.height = 720; // 9:18
    gt::HeadlessBackend backend(o);
    ASSERT_TRUE(backend.Ok());
    AtlasManager atlas;
    atlas.Rasterise(40.0f, gt::Canvas::Scale());
    gt::Node canvas("Canvas");
    canvas.space = gt::Space::Canvas;
    AdPanel panel(AdPanel::Settings{3.0f, 0.0f});
    AdPanelView view(&canvas, panel);
    backend.SetScene(nullptr, &canvas);
    EXPECT_FALSE(view.Root()->ActiveSelf());

    panel.Open(AdPanel::Kind::Rewarded,
               {"Blitz mode", "Sixty seconds. Keep the matches coming and climb the blitz stack.", true}, {});
    EXPECT_TRUE(view.Root()->ActiveSelf());
    EXPECT_EQ(view.CountdownText()->text->text, "Reward in 3");
    for (int i = 0; i < 70; ++i)
        panel.Update(1.0f / 60.0f);
    EXPECT_EQ(view.CountdownText()->text->text, "Reward in 2");
    backend.Step();
    if (const char* dir = std::getenv("GEMTIDE_SHOTS")) backend.SavePng(std::string(dir) + "/ad_panel.png");
    // The backdrop is opaque in every corner of the window: the game does not show through.
    for (auto [x, y] : {std::pair{1, 1}, std::pair{358, 1}, std::pair{1, 718}, std::pair{358, 718}}) {
        const gt::Color c = backend.PixelAt(x, y);
        EXPECT_LT(c.r, 0.2f);
        EXPECT_GT(c.b, c.r);
    }
    for (int i = 0; i < 120; ++i)
        panel.Update(1.0f / 60.0f);
    EXPECT_EQ(view.CountdownText()->text->text, "Reward earned!");

    EXPECT_TRUE(view.PressAt({0, 300})); // on the card: taken, nothing happens
    EXPECT_TRUE(panel.IsOpen());
    EXPECT_TRUE(view.PressAt(AdPanelView::CloseButtonCentre));
    EXPECT_FALSE(panel.IsOpen());
    EXPECT_FALSE(view.Root()->ActiveSelf());
    EXPECT_FALSE(view.PressAt({0, 0})); // closed: presses go to the game again
    backend.SetScene(nullptr, nullptr);
}
