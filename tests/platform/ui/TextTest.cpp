// Texts and pictures as they are drawn: a changing text draws no new glyphs once
// its glyphs exist, texts wrap and shrink into their rectangle, nine-slice panels
// are made once per size shown and copied 1:1, and pressing a button again makes
// nothing new.
#include "UiFixture.hpp"

#include "platform/Graphics.hpp"
#include "platform/Render.hpp"

#include <cmath>

using namespace gt;
using namespace gt::ui;

namespace {

const Renderer::Stats& Stats(HeadlessBackend& b) {
    return b.GetRenderer()->LastFrameStats();
}

float Width(std::string_view line, float size, bool bold = true) {
    int w = 0, h = 0;
    return MeasureText(line, static_cast<int>(std::lround(size)), bold, &w, &h) ? static_cast<float>(w) : -1;
}

TEST_F(UiFixture, AChangingTextDrawsNoNewGlyphsOnceItsGlyphsExist) {
    auto* t = hud->Add<Text>("Score", "1,234", theme::TextStyle::Heading);
    t->Place(Align::Center, {400, 80});
    Frame();
    EXPECT_GT(Stats(*backend).textRasterised, 0); // its glyphs, once
    Frames(5);
    EXPECT_EQ(Stats(*backend).textRasterised, 0);
    t->SetText("4,321"); // the same glyphs in another order
    Frame();
    EXPECT_EQ(Stats(*backend).textRasterised, 0);
    t->SetText("5,678"); // four new digits: they came with the first glyph, as every digit does
    Frame();
    EXPECT_EQ(Stats(*backend).textRasterised, 0);
    t->SetText("Best 8,765"); // new letters: those glyphs only
    Frame();
    EXPECT_GT(Stats(*backend).textRasterised, 0);
    t->SetText("8,765");
    Frames(3);
    EXPECT_EQ(Stats(*backend).textRasterised, 0);
    EXPECT_EQ(t->Value(), "8,765");
    EXPECT_EQ(t->Shown(), "8,765");
    // Numbers are written with the thousands grouped.
    t->SetNumber(1234567);
    EXPECT_EQ(t->Value(), "1,234,567");
    t->SetNumber(-42.6, NumberFormat::Plain);
    EXPECT_EQ(t->Value(), "-43");
}

TEST_F(UiFixture, ABigTextShrinksToFitAndAWrappedOneBreaksItsLines) {
    auto* fit = hud->Add<Text>("Fit", "123,456,789,000", theme::TextStyle::Display);
    fit->Place(Align::Center, {300, 120}, {0, 200});
    fit->SetShrinkToFit(true);
    auto* wrap = hud->Add<Text>("Wrap", "Use a bomb to blast the gems around it?", theme::TextStyle::Body);
    wrap->Place(Align::Center, {300, 200}, {0, -200});
    wrap->SetWrap(true);
    auto* small = hud->Add<Text>("Small", "OK", theme::TextStyle::Display);
    small->Place(Align::Center, {300, 120}, {0, 400});
    small->SetShrinkToFit(true);

    EXPECT_LT(fit->ShownFontSize(), 96);
    EXPECT_LE(Width(fit->Shown(), fit->ShownFontSize()), 300);
    EXPECT_FLOAT_EQ(small->ShownFontSize(), 96); // room enough: full size
    const std::string_view lines = wrap->Shown();
    ASSERT_NE(lines.find('\n'), std::string_view::npos);
    for (std::size_t start = 0; start <= lines.size();) {
        const std::size_t end = std::min(lines.find('\n', start), lines.size());
        EXPECT_LE(Width(lines.substr(start, end - start), 32), 300) << lines.substr(start, end - start);
        start = end + 1;
    }
    EXPECT_EQ(wrap->Value(), "Use a bomb to blast the gems around it?"); // the text itself keeps no breaks

    // A wide enough rectangle takes the lines back.
    wrap->SetSize({1200, 200});
    EXPECT_EQ(wrap->Shown(), wrap->Value());
}

TEST_F(UiFixture, PanelsAreMadeOncePerShownSizeAndCopiedOneToOne) {
    Open(1280, 720); // a canvas scale of 0.5625
    auto* panel = hud->Add<Picture>("Panel", "dim");
    panel->Place(Align::Center, {333, 111}, {0, -100});
    auto* icon = hud->Add<Picture>("Icon", "icon_star");
    icon->Place(Align::Center, {96, 96}, {0, 200});
    Frames(2);
    const float s = Canvas::Scale();
    ASSERT_NE(panel->Panel(), nullptr);
    EXPECT_EQ(panel->Panel()->pixelWidth, static_cast<int>(std::lround(333 * s)));
    EXPECT_EQ(panel->Panel()->pixelHeight, static_cast<int>(std::lround(111 * s)));
    EXPECT_EQ(icon->Panel(), nullptr); // plain art: the renderer draws it at its exact size
    EXPECT_EQ(icon->Drawn()->art, icon->GetPicture()->sprite.art);
    EXPECT_EQ(Stats(*backend).spritesScaled, 0);

    // While its size animates the panel is stretched from the old raster; once it
    // holds still it gets a raster of its new size, and a still screen makes no more.
    const int made = root->Library().PanelsMade();
    for (int i = 0; i < 10; ++i) {
        panel->SetSize({333.0f + 10.0f * static_cast<float>(i + 1), 111});
        Frame();
    }
    EXPECT_EQ(root->Library().PanelsMade(), made);
    Frames(3);
    EXPECT_EQ(root->Library().PanelsMade(), made + 1);
    EXPECT_EQ(panel->Panel()->pixelWidth, static_cast<int>(std::lround(433 * s)));
    Frames(10);
    EXPECT_EQ(root->Library().PanelsMade(), made + 1);
    EXPECT_EQ(Stats(*backend).spritesScaled, 0);

    // Shown in another tint, a panel gets a raster of its own (a texture keeps one kind of tint).
    auto* twin = hud->Add<Picture>("Twin", "dim");
    twin->Place(Align::Center, {433, 111}, {0, 100});
    twin->SetColor(theme::palette::Shade);
    Frames(2);
    EXPECT_NE(twin->Panel(), panel->Panel());
    EXPECT_EQ(root->Library().PanelsMade(), made + 2);
}

TEST_F(UiFixture, PressingAButtonAgainMakesNothingNew) {
    auto* b = hud->Add<Button>("Play", ButtonStyle::Primary, "PLAY");
    b->Place(Align::Center, {320, 112});
    auto* round = hud->Add<Button>("Pause", ButtonStyle::Round);
    round->Place(Align::Center, {112, 112}, {0, 300});
    round->SetIcon("icon_pause");
    Frames(2);
    for (int n = 0; n < 2; ++n)
        for (Button* x : {b, round}) {
            Press(At(*x));
            Frames(10);
            Release(At(*x));
            Frames(20);
        }
    const int panels = root->Library().PanelsMade();
    const int art = Stats(*backend).artMade;
    // The pressed and released sizes are known now: more presses make nothing new.
    int glyphs = 0;
    for (int n = 0; n < 3; ++n)
        for (Button* x : {b, round}) {
            Press(At(*x));
            glyphs += Stats(*backend).textRasterised;
            for (int i = 0; i < 10; ++i) {
                Frame();
                glyphs += Stats(*backend).textRasterised;
            }
            Release(At(*x));
            for (int i = 0; i < 20; ++i) {
                Frame();
                glyphs += Stats(*backend).textRasterised;
            }
        }
    EXPECT_EQ(root->Library().PanelsMade(), panels);
    EXPECT_EQ(Stats(*backend).artMade, art);
    EXPECT_EQ(glyphs, 0);
}

} // namespace
