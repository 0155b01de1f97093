// Anchored layouts on the 720-wide reference canvas in windows from 9:16 to 9:21,
// landscape, square and extra-tall ones: the portrait area, where pinned and
// stretched widgets land in window pixels, the safe area, and relayout on resize.
#include "UiFixture.hpp"

#include "platform/Graphics.hpp"

using namespace gt;
using namespace gt::ui;

namespace {

// One row of the table below. The portrait rectangle is measured from the window's top left corner
// with y growing downwards, and refHeight follows from it as portrait.h * 720 / portrait.w: for
// 1080x2520 that is 2520 * 720 / 1080 = 1680.
struct WindowCase {
    int w, h;
    Screen::Rect portrait; // expected, window pixels
    float refHeight;       // the portrait area's height in reference units
};

class LayoutTest : public UiFixture, public ::testing::WithParamInterface<WindowCase> {};

// Window pixels of a canvas point.
Vector2 Px(Vector2 canvas) {
    // Canvas points have their origin in the middle and y growing upwards, while window pixels
    // grow downwards, so a rectangle's top edge is y + h before the conversion.
    return Canvas::ToScreen(canvas);
}

TEST_P(LayoutTest, PinnedAndStretchedWidgetsLandInThePortraitArea) {
    const WindowCase c = GetParam();
    // The size has to be set before anything is measured, because the canvas scale and the
    // portrait area both depend on it.
    Open(c.w, c.h);
    const Screen::Rect area = Canvas::PortraitArea();
    EXPECT_NEAR(area.x, c.portrait.x, 0.5f);
    EXPECT_NEAR(area.y, c.portrait.y, 0.5f);
    EXPECT_NEAR(area.w, c.portrait.w, 0.5f);
    EXPECT_NEAR(area.h, c.portrait.h, 0.5f);
    EXPECT_NEAR(Canvas::PortraitSize().x, 720.0f, 0.01f);
    EXPECT_NEAR(Canvas::PortraitSize().y, c.refHeight, 0.5f);
    EXPECT_NEAR(root->Top().Size().x, 720.0f, 0.01f);
    EXPECT_NEAR(root->Top().Size().y, c.refHeight, 0.5f);

    // Window pixels per reference unit: in the 1280x720 window 405 / 720 = 0.5625, so a margin of
    // 24 units becomes 13.5 pixels.
    const float s = area.w / 720.0f;
    Widget* topLeft = hud->Add<Widget>("TopLeft");
    topLeft->Place(Align::TopLeft, {100, 60}, {24, 24});
    Widget* bottomRight = hud->Add<Widget>("BottomRight");
    bottomRight->Place(Align::BottomRight, {200, 112}, {24, 40});
    Widget* bar = hud->Add<Widget>("Bar");
    // Anchored to both ends of the parent's top edge, so the width in SetSize is added to the
    // parent's: 720 - 48 = 672. With the pivot on the top edge, -120 puts that edge 120 units
    // below the parent's.
    bar->SetAnchors({0, 1}, {1, 1});
    bar->SetPivot({0.5f, 1});
    bar->SetSize({-48, 90});
    bar->SetAnchoredPosition({0, -120});

    const Rect tl = topLeft->CanvasRect();
    EXPECT_NEAR(Px({tl.x, tl.y + tl.h}).x, area.x + 24 * s, 1.0f);
    EXPECT_NEAR(Px({tl.x, tl.y + tl.h}).y, area.y + 24 * s, 1.0f);
    EXPECT_NEAR(tl.w * s, 100 * s, 0.01f);

    const Rect br = bottomRight->CanvasRect();
    // The bottom right corner is the pinned one here, so the plain y is used, and the margins
    // count inwards from the right and bottom edges.
    EXPECT_NEAR(Px({br.x + br.w, br.y}).x, area.x + area.w - 24 * s, 1.0f);
    EXPECT_NEAR(Px({br.x + br.w, br.y}).y, area.y + area.h - 40 * s, 1.0f);

    const Rect b = bar->CanvasRect();
    EXPECT_NEAR(b.w, 720 - 48, 0.01f);
    EXPECT_NEAR(Px({b.x, b.y + b.h}).y, area.y + 120 * s, 1.0f);

    // Nothing placed in the portrait area leaves the window.
    const Rect win = root->FitRect(Fit::Window);
    // Both rectangles are in canvas units, so no scale is needed; the 0.01 only absorbs float
    // rounding.
    for (const Widget* w : {topLeft, bottomRight, bar}) {
        const Rect r = w->CanvasRect();
        EXPECT_GE(r.x, win.x - 0.01f) << w->Name();
        EXPECT_LE(r.x + r.w, win.x + win.w + 0.01f) << w->Name();
        EXPECT_GE(r.y, win.y - 0.01f) << w->Name();
        EXPECT_LE(r.y + r.h, win.y + win.h + 0.01f) << w->Name();
        EXPECT_TRUE(w->IsVisible()) << w->Name();
    }
}

// The expected areas keep the aspect between 9:16 and 9:21. A wider window gets a centred 9:16
// column: 720 * 9 / 16 = 405 wide, starting at (1280 - 405) / 2 = 437.5. A taller one is cut to
// 9:21: 600 * 21 / 9 = 1400 high, leaving 100 above and below. The size names each case, so two
// rows must not share one.
INSTANTIATE_TEST_SUITE_P(
    Windows, LayoutTest,
    ::testing::Values(WindowCase{720, 1280, {0, 0, 720, 1280}, 1280},     // 9:16
                      WindowCase{720, 1520, {0, 0, 720, 1520}, 1520},     // 9:19
                      WindowCase{720, 1620, {0, 0, 720, 1620}, 1620},     // 9:20
                      WindowCase{1080, 2520, {0, 0, 1080, 2520}, 1680},   // 9:21
                      WindowCase{1280, 720, {437.5f, 0, 405, 720}, 1280}, // landscape desktop
                      WindowCase{800, 800, {175, 0, 450, 800}, 1280},     // square
                      WindowCase{600, 1600, {0, 100, 600, 1400}, 1680}),  // taller than 9:21
    [](const auto& info) { return std::to_string(info.param.w) + "x" + std::to_string(info.param.h); });

TEST_F(UiFixture, WindowFittedWidgetsCoverTheWholeWindowAndFollowAResize) {
    Open(1280, 720);
    Widget* dim = popups->Add<Widget>("Dim");
    dim->SetFit(Fit::Window);
    dim->Stretch();
    Widget* pinned = hud->Add<Widget>("Pinned");
    pinned->Place(Align::Top, {300, 80}, {0, 30});
    // CanvasRect is in reference units; multiplied by the scale of 0.5625 it gives window pixels,
    // also outside the 405 pixel portrait column.
    EXPECT_NEAR(dim->CanvasRect().w * Canvas::Scale(), 1280.0f, 0.5f);
    EXPECT_NEAR(dim->CanvasRect().h * Canvas::Scale(), 720.0f, 0.5f);

    // The window turns portrait: the next frame lays everything out again.
    ScreenState screen = Screen::Get();
    screen.width = 720;
    screen.height = 1620;
    Screen::Set(screen);
    Frame(HeadlessBackend::Draw::No);
    EXPECT_NEAR(dim->CanvasRect().h, 1620.0f, 0.5f);
    // At 720x1620 one unit is one pixel and the window's top edge is at 810, so the widget's top
    // edge belongs at 780.
    EXPECT_NEAR(pinned->CanvasRect().y + pinned->CanvasRect().h, 1620.0f / 2 - 30, 0.5f);
}

TEST_F(UiFixture, SafeAreaKeepsHudWidgetsAwayFromTheNotch) {
    Open(720, 1560);
    Widget* top = hud->Add<Widget>("Top");
    top->Place(Align::TopLeft, {120, 120}, {0, 0});
    const float before = top->CanvasRect().y + top->CanvasRect().h;
    EXPECT_NEAR(before, 780.0f, 0.5f);
    // A notch of 90 pixels and a home bar of 40.
    root->SetSafeArea(Screen::Rect{0, 90, 720, 1560 - 90 - 40});
    // Read without running a frame in between: the new safe area must already show in the
    // rectangle, 780 - 90 = 690.
    EXPECT_NEAR(top->CanvasRect().y + top->CanvasRect().h, 780.0f - 90, 0.5f);
    const Rect safe = root->FitRect(Fit::SafeArea);
    EXPECT_NEAR(safe.y, -780.0f + 40, 0.5f);
    // Layers fitted to the portrait area still reach the edges.
    Widget* back = root->AddLayer("Back", -10, Fit::Portrait);
    // The full 1560, not the 1430 left between the notch and the home bar.
    EXPECT_NEAR(back->CanvasRect().h, 1560.0f, 0.5f);
}

TEST_F(UiFixture, FindsWidgetsByPathAndReportsThem) {
    Widget* panel = popups->Add<Widget>("Result");
    auto* retry = panel->Add<Button>("Retry", ButtonStyle::Primary, "RETRY");
    EXPECT_EQ(root->Find("Popups/Result/Retry"), retry);
    EXPECT_EQ(root->Find("Popups/Result/Nope"), nullptr);
    // Find starts below the root, so its paths leave out the "UI" that Path() puts in front.
    EXPECT_EQ(root->Find("Popups/Result/Retry/Face/Label"), &retry->Label());
    EXPECT_EQ(retry->Path(), "UI/Popups/Result/Retry");
    EXPECT_EQ(inspect::TextAt(*root, "Popups/Result/Retry"), "RETRY");
    EXPECT_TRUE(inspect::VisibleAt(*root, "Popups/Result/Retry"));
    panel->SetActive(false);
    EXPECT_FALSE(inspect::VisibleAt(*root, "Popups/Result/Retry"));
    panel->SetActive(true);
    // The panel stays active here; its zero alpha alone must hide the button inside it.
    panel->SetAlpha(0);
    EXPECT_FALSE(inspect::VisibleAt(*root, "Popups/Result/Retry"));
}

TEST_F(UiFixture, SiblingOrderIsDrawingOrderAndLayersSortByOrder) {
    Widget* a = hud->Add<Widget>("A");
    Widget* b = hud->Add<Widget>("B");
    // Both cover exactly the same square, so only the sibling order can decide which one is hit.
    a->raycastTarget = b->raycastTarget = true;
    a->Place(Align::Center, {200, 200});
    b->Place(Align::Center, {200, 200});
    const Vector2 centre = At(*a);
    EXPECT_EQ(root->WidgetAt(centre), b); // the later sibling is on top
    a->SetSiblingIndex(1);
    EXPECT_EQ(root->WidgetAt(centre), a);
    EXPECT_EQ(a->SiblingIndex(), 1);
    EXPECT_EQ(b->SiblingIndex(), 0);

    // A layer made later but with a lower order stays below.
    Widget* under = root->AddLayer("Under", -5);
    Widget* c = under->Add<Widget>("C");
    c->raycastTarget = true;
    // Larger than A and over the same centre, so C would take the hit if its layer were sorted by
    // creation instead of by order.
    c->Place(Align::Center, {400, 400});
    EXPECT_EQ(root->WidgetAt(centre), a);
    EXPECT_LT(under->SiblingIndex(), hud->SiblingIndex());
}

} // namespace
