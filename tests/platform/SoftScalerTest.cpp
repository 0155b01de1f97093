// Scaled copies on SDL's software renderer: a kept stretch draws exactly what the scratch
// draws, stretches of other pictures and other sizes are never taken for one another, and the
// kept ones stay within their bound without being made and thrown away over and over.
#include "platform/SoftScaler.hpp"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>

namespace {

struct Target {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 200, 160, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(surface);
    gt::SoftScaler scaler{sdl};
    ~Target() {
        SDL_DestroyRenderer(sdl);
        SDL_FreeSurface(surface);
    }
};

// A picture with colour and alpha changing across it, `seed` making each one its own.
SDL_Surface* Picture(int w, int h, int seed) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Uint8 a = static_cast<Uint8>((x * 255) / (w - 1));
            const Uint8 r = static_cast<Uint8>((y * 7 + seed * 50) & 255), g = static_cast<Uint8>(x * 5 + y),
                        b = static_cast<Uint8>(seed * 90 + x * y);
            static_cast<Uint32*>(s->pixels)[y * (s->pitch / 4) + x] = SDL_MapRGBA(s->format, r, g, b, a);
        }
    return s;
}

bool SamePixels(const SDL_Surface* a, const SDL_Surface* b) {
    for (int y = 0; y < a->h; ++y)
        if (std::memcmp(static_cast<const Uint8*>(a->pixels) + y * a->pitch,
                        static_cast<const Uint8*>(b->pixels) + y * b->pitch,
                        static_cast<std::size_t>(a->w) * 4))
            return false;
    return true;
}

} // namespace

TEST(SoftScaler, KeptStretchesDrawWhatTheScratchDraws) {
    Target scratch, kept;
    ASSERT_TRUE(scratch.sdl && kept.sdl);
    SDL_Surface* one = Picture(40, 40, 1);
    SDL_Surface* two = Picture(40, 40, 2);
    struct Case {
        SDL_Surface* picture;
        std::uint64_t serial;
        SDL_Rect dst;
        Uint8 r, g, b, a;
    };
    const Case cases[] = {
        {one, 1, {10, 10, 44, 44}, 255, 255, 255, 255},
        {one, 1, {10, 10, 44, 44}, 255, 255, 255, 255}, // again: from the kept stretch
        {one, 1, {13, 21, 47, 45}, 255, 255, 255, 255}, // another size
        {one, 1, {13, 21, 44, 44}, 200, 120, 255, 180}, // tinted and faded
        {two, 2, {10, 10, 44, 44}, 255, 255, 255, 255}, // another picture at a kept size
        {one, 1, {60, 40, 44, 44}, 255, 255, 255, 255}, // elsewhere
        {one, 1, {0, 0, 190, 150}, 255, 255, 255, 255}, // too big to keep
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "serial " << c.serial << " at " << c.dst.w << "x" << c.dst.h);
        const int tintKind = ((c.r & c.g & c.b) != 255 ? 1 : 0) | (c.a != 255 ? 2 : 0);
        for (Target* t : {&scratch, &kept}) {
            SDL_SetRenderDrawColor(t->sdl, 30, 40, 50, 255);
            SDL_RenderClear(t->sdl);
            ASSERT_TRUE(
                t->scaler.Draw(c.picture, t == &kept ? c.serial : 0, c.dst, c.r, c.g, c.b, c.a, tintKind));
            SDL_RenderFlush(t->sdl);
        }
        EXPECT_TRUE(SamePixels(scratch.surface, kept.surface));
    }
    EXPECT_EQ(scratch.scaler.KeptStretches(), 0u);
    EXPECT_EQ(kept.scaler.KeptStretches(), 4u) << "one, 44 and 47x45 plain, 44 tinted; two, 44";

    // More sizes in turn than the store holds: the bound holds, and a size past it is stretched
    // through the scratch each time it is drawn, not kept in place of stretches still in use.
    const auto draw = [&](int size) {
        ASSERT_TRUE(kept.scaler.Draw(one, 1, {5, 5, size, size}, 255, 255, 255, 255, 0));
    };
    for (int size = 20; size < 100; ++size)
        draw(size);
    EXPECT_EQ(kept.scaler.KeptStretches(), 64u);
    std::uint64_t made = kept.scaler.Stretches();
    draw(50);
    draw(50);
    EXPECT_EQ(kept.scaler.Stretches(), made) << "a kept size is not stretched again";
    draw(99);
    draw(99);
    EXPECT_EQ(kept.scaler.Stretches(), made + 2) << "a size past the bound is stretched each time";
    // Once the others have not been drawn for long, a new size takes the place of one of them.
    for (int i = 0; i < 1100; ++i)
        draw(50);
    made = kept.scaler.Stretches();
    draw(99);
    draw(99);
    EXPECT_EQ(kept.scaler.Stretches(), made + 1);
    EXPECT_EQ(kept.scaler.KeptStretches(), 64u);
    for (Target* t : {&scratch, &kept}) {
        SDL_RenderClear(t->sdl);
        ASSERT_TRUE(t->scaler.Draw(one, t == &kept ? 1 : 0, {10, 10, 99, 99}, 255, 255, 255, 255, 0));
        SDL_RenderFlush(t->sdl);
    }
    EXPECT_TRUE(SamePixels(scratch.surface, kept.surface));
    SDL_FreeSurface(one);
    SDL_FreeSurface(two);
}
