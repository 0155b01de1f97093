// Text from glyphs looks as SDL_ttf's own rendering of the whole string: the same box and the
// same coverage, for plain, stroked and multi-line texts at several sizes; and a steady frame
// of changing digits renders no glyph once each digit exists; sizes taking turns on the one open
// font per weight look the same as sizes opened on their own.
#include "platform/GlyphText.hpp"

#include <SDL.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using gt::GlyphText;

constexpr const char* kBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
constexpr const char* kRegular = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

Uint8 Alpha(const SDL_Surface* s, int x, int y) {
    Uint32 px = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch)[x];
    Uint8 r, g, b, a;
    SDL_GetRGBA(px, s->format, &r, &g, &b, &a);
    return a;
}

class GlyphTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(TTF_Init(), 0);
        surface = SDL_CreateRGBSurfaceWithFormat(0, 400, 200, 32, SDL_PIXELFORMAT_ARGB8888);
        renderer = SDL_CreateSoftwareRenderer(surface);
        ASSERT_NE(renderer, nullptr);
        text = std::make_unique<GlyphText>(renderer);
    }
    void TearDown() override {
        text.reset();
        if (renderer) SDL_DestroyRenderer(renderer);
        if (surface) SDL_FreeSurface(surface);
        TTF_Quit();
    }
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::unique_ptr<GlyphText> text;
};

struct Case {
    const char* text;
    int pixels;
    bool bold, outline;
};
const Case kCases[] = {
    {"0:56", 25, true, false},
    {"0:56", 25, true, true},
    {"BLITZ", 14, true, false},
    {"x 1", 31, true, true},
    {"MATCHES", 19, true, true},
    {"jolly Wave", 23, false, false},
    {"12,345", 52, true, true},
    {"a\nbc\ndef", 17, false, false},
    {"1 Blitz   2 Endless\nI items off   F fps", 14, true, false},
};

// Draws the case and compares it with SDL_ttf's rendering of the whole string.
void ExpectWholeStringLook(GlyphText& text, SDL_Renderer* renderer, SDL_Surface* surface, const Case& c) {
    SCOPED_TRACE(testing::Message() << '"' << c.text << "\" " << c.pixels << (c.outline ? " stroked" : ""));
    TTF_Font* font = TTF_OpenFont(c.bold ? kBold : kRegular, c.pixels);
    ASSERT_NE(font, nullptr);
    if (c.outline) TTF_SetFontOutline(font, std::max(1, c.pixels / 14));
    TTF_SetFontWrappedAlign(font, TTF_WRAPPED_ALIGN_CENTER);
    SDL_Surface* theirs = TTF_RenderUTF8_Blended_Wrapped(font, c.text, SDL_Color{255, 255, 255, 255}, 0);
    TTF_CloseFont(font);
    ASSERT_NE(theirs, nullptr);

    const GlyphText::Style style{c.pixels, c.bold, c.outline};
    int w = 0, h = 0;
    EXPECT_TRUE(text.Measure(c.text, style, &w, &h));
    EXPECT_EQ(w, theirs->w);
    EXPECT_EQ(h, theirs->h);

    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 0);
    SDL_RenderClear(renderer);
    text.Draw(c.text, style, 10, 10, gt::Color::White());
    SDL_RenderFlush(renderer);
    long diff = 0;
    for (int y = 0; y < std::min(h, theirs->h); ++y)
        for (int x = 0; x < std::min(w, theirs->w); ++x)
            diff += std::abs(Alpha(surface, 10 + x, 10 + y) - Alpha(theirs, x, y));
    // Only where neighbouring glyphs overlap do the two ways of adding up coverage differ.
    EXPECT_LT(static_cast<double>(diff) / (theirs->w * theirs->h), 1.0);
    SDL_FreeSurface(theirs);
}

TEST_F(GlyphTextTest, MatchesTheWholeStringRendering) {
    for (const Case& c : kCases)
        ExpectWholeStringLook(*text, renderer, surface, c);
}

// The sizes share one open font per weight: a face whose glyphs are first rendered after
// other faces have set the font to their size and stroke still looks the same.
TEST_F(GlyphTextTest, FacesTakingTurnsOnTheSharedFontLookTheSame) {
    int w = 0, h = 0;
    for (const Case& c : kCases)
        text->Measure("W", GlyphText::Style{c.pixels, c.bold, c.outline}, &w, &h);
    for (auto c = std::rbegin(kCases); c != std::rend(kCases); ++c)
        ExpectWholeStringLook(*text, renderer, surface, *c);
}

TEST_F(GlyphTextTest, ChangingDigitsRenderNoGlyphOnceEachExists) {
    const GlyphText::Style style{25, true, false};
    for (int f = 1; f <= 3; ++f) {
        text->BeginFrame(static_cast<std::uint64_t>(f));
        text->Draw("0123456789:", style, 0, 0, gt::Color::White());
    }
    const int held = text->Glyphs();
    text->rendered = 0;
    for (int s = 60; s >= 0; --s) {
        text->BeginFrame(static_cast<std::uint64_t>(100 + s));
        const std::string clock =
            std::to_string(s / 60) + ":" + (s % 60 < 10 ? "0" : "") + std::to_string(s % 60);
        text->Draw(clock, style, 0, 0, gt::Color::White());
    }
    EXPECT_EQ(text->rendered, 0);
    EXPECT_EQ(text->Glyphs(), held);
}

// Only a face that draws a digit renders the digits ahead (at the start of the next frame, so
// the first one waits only for what it shows); a title's face holds its own letters.
TEST_F(GlyphTextTest, OnlyAFaceThatShowsADigitRendersTheDigitsAhead) {
    const GlyphText::Style style{40, true, true};
    text->BeginFrame(1);
    text->Draw("BLITZ", style, 0, 0, gt::Color::White());
    EXPECT_EQ(text->Glyphs(), 5);
    text->Draw("x 7", style, 0, 0, gt::Color::White());
    EXPECT_EQ(text->Glyphs(), 5 + 3) << "this frame renders what it shows";
    text->BeginFrame(2);
    const int held = text->Glyphs();
    EXPECT_GT(held, 5 + 10) << "the digits came after the first one";
    text->rendered = 0;
    text->Draw("0:59 +12,345.6", style, 0, 0, gt::Color::White());
    EXPECT_EQ(text->rendered, 0);
    EXPECT_EQ(text->Glyphs(), held);
}

} // namespace
