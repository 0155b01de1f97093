// Art at exact pixel sizes: the SVG root is resized (stretched where the shape differs), the
// result goes through the disk cache, a damaged cache entry is made again, and opaque art is
// known to be opaque. The renderer's store of those rasters: no frame misses art, a new size
// is drawn scaled until its own raster is made, nothing is rasterised twice, a second run
// reads the disk cache, and the texture budget holds.
#include "platform/Art.hpp"
#include "platform/ArtRasteriser.hpp"
#include "platform/Input.hpp"
#include "platform/Render.hpp"
#include "support/TempDir.hpp"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace gt;

// Left half red, right half green, on a 40 x 20 drawing.
constexpr const char* kHalves = R"(<svg xmlns="http://www.w3.org/2000/svg" width="40" height="20"
  viewBox="0 0 40 20"><rect x="0" y="0" width="20" height="20" fill="#ff0000"/>
  <rect x="20" y="0" width="20" height="20" fill="#00ff00"/></svg>)";
// No view box, only a size; a round blob that is not opaque.
constexpr const char* kDot = R"(<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'>
  <circle cx='5' cy='5' r='4' fill='#0000ff'/></svg>)";

SDL_Color At(const SDL_Surface* s, int x, int y) {
    const auto* row = static_cast<const unsigned char*>(s->pixels) + y * s->pitch;
    Uint32 px;
    std::memcpy(&px, row + x * 4, 4);
    SDL_Color c;
    SDL_GetRGBA(px, s->format, &c.r, &c.g, &c.b, &c.a);
    return c;
}

class ArtRasterTest : public ::testing::Test {
protected:
    void SetUp() override {
        _temp = std::make_unique<gt::test::TempDir>("gemtide-art");
        dir = _temp->Path() / "t";
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    int Register(const char* name, const char* svg) {
        const fs::path p = dir / name;
        std::ofstream(p) << svg;
        return RegisterArtFile(p.string());
    }
    fs::path dir;
    std::unique_ptr<gt::test::TempDir> _temp; // a folder of this test's own
};

TEST_F(ArtRasterTest, MakesExactlyTheAskedSizeStretchedIfNeedBe) {
    const int halves = Register("halves.svg", kHalves);
    const int dot = Register("dot.svg", kDot);
    ASSERT_GE(halves, 0);
    ASSERT_GE(dot, 0);
    EXPECT_EQ(Art(dot)->width, 10);
    struct Case {
        int art, w, h;
    };
    for (const Case c : {Case{halves, 40, 20}, Case{halves, 17, 30}, Case{halves, 61, 3}, Case{dot, 7, 13}}) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        const ArtRasteriser::Done d = ArtRasteriser::Make({c.art, c.w, c.h}, nullptr);
        ASSERT_NE(d.surface, nullptr);
        EXPECT_EQ(d.surface->w, c.w);
        EXPECT_EQ(d.surface->h, c.h);
        if (c.art == halves) {
            // Stretched, not fitted: both halves reach the edges at any shape.
            EXPECT_GT(At(d.surface, 0, c.h / 2).r, 200);
            EXPECT_GT(At(d.surface, c.w - 1, c.h / 2).g, 200);
            EXPECT_GT(At(d.surface, 0, 0).a, 200);
            EXPECT_GT(At(d.surface, c.w - 1, c.h - 1).a, 200);
            // Where the halves meet inside a pixel, their edges blend to less than full cover.
            EXPECT_EQ(d.opaque, c.w == 40);
        } else {
            EXPECT_GT(At(d.surface, c.w / 2, c.h / 2).b, 200);
            EXPECT_EQ(At(d.surface, 0, 0).a, 0);
            EXPECT_FALSE(d.opaque);
        }
        SDL_FreeSurface(d.surface);
    }
}

TEST_F(ArtRasterTest, GoesThroughTheDiskCacheAndRemakesADamagedEntry) {
    const int halves = Register("halves.svg", kHalves);
    RasterCache cache((dir / "cache").string(), "test");
    ArtRasteriser::Done first = ArtRasteriser::Make({halves, 24, 12}, &cache);
    ASSERT_NE(first.surface, nullptr);
    EXPECT_FALSE(first.fromDisk);
    ArtRasteriser::Done again = ArtRasteriser::Make({halves, 24, 12}, &cache);
    ASSERT_NE(again.surface, nullptr);
    EXPECT_TRUE(again.fromDisk);
    EXPECT_TRUE(again.opaque);
    EXPECT_EQ(std::memcmp(first.surface->pixels, again.surface->pixels, 24 * 12 * 4), 0);
    std::ofstream(cache.PathOf({Art(halves)->contentHash, 24, 12}), std::ios::binary | std::ios::trunc)
        << "junk";
    ArtRasteriser::Done remade = ArtRasteriser::Make({halves, 24, 12}, &cache);
    ASSERT_NE(remade.surface, nullptr);
    EXPECT_FALSE(remade.fromDisk);
    ArtRasteriser::Done healed = ArtRasteriser::Make({halves, 24, 12}, &cache);
    EXPECT_TRUE(healed.fromDisk);
    for (SDL_Surface* s : {first.surface, again.surface, remade.surface, healed.surface})
        SDL_FreeSurface(s);
}

// A deferred (window) renderer on an off-screen surface, 100 x 100, 10 pixels a world unit.
class ArtStoreTest : public ArtRasterTest {
protected:
    void SetUp() override {
        ArtRasterTest::SetUp();
        savedCamera = Camera::Main();
        savedScreen = Screen::Get();
        Screen::Set({100, 100, 1.0f});
        Camera::Main().position = {0, 0, -10};
        Camera::Main().orthographicSize = 5;
        art = Register("halves.svg", kHalves);
        sprite.art = art;
    }
    void TearDown() override {
        renderer.reset();
        if (sdl) SDL_DestroyRenderer(sdl);
        if (surface) SDL_FreeSurface(surface);
        sdl = nullptr;
        surface = nullptr;
        Camera::Main() = savedCamera;
        Screen::Set(savedScreen);
        ArtRasterTest::TearDown();
    }
    void Open(std::uint64_t budget = 24ull << 20) {
        renderer.reset();
        if (sdl) SDL_DestroyRenderer(sdl);
        if (!surface) surface = SDL_CreateRGBSurfaceWithFormat(0, 100, 100, 32, SDL_PIXELFORMAT_RGBA32);
        sdl = SDL_CreateSoftwareRenderer(surface);
        Renderer::Options o;
        o.artTiming = Renderer::Options::ArtTiming::Deferred;
        o.rasterCacheFolder = (dir / "cache").string();
        o.artBudgetBytes = budget;
        renderer = std::make_unique<Renderer>(sdl, o);
        renderer->SetClearColor({0, 0, 0, 1});
    }
    Node* Show(Vector2 size) {
        Node* n = world.CreateChild("halves");
        n->sprite = SpriteRenderer{};
        n->sprite->sprite = &sprite;
        n->sprite->size = size;
        return n;
    }
    const Renderer::Stats& Frame() {
        renderer->DrawFrame(&world, nullptr);
        return renderer->LastFrameStats();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            Frame();
    }
    // A size drawn in this many frames gets its own raster.
    static constexpr int kSteady = 30;

    Camera savedCamera;
    ScreenState savedScreen;
    int art = -1;
    Sprite sprite;
    Node world{"world"};
    SDL_Surface* surface = nullptr;
    SDL_Renderer* sdl = nullptr;
    std::unique_ptr<Renderer> renderer;
};

TEST_F(ArtStoreTest, NoFrameMissesArtAndANewSizeIsScaledUntilItIsMade) {
    Open();
    Node* n = Show({4, 2}); // 40 x 20 pixels
    const Renderer::Stats first = Frame();
    EXPECT_EQ(first.sprites, 1);
    EXPECT_EQ(first.spritesScaled, 0) << "the first frame waits for the art at its size";
    EXPECT_EQ(first.artMade, 1);

    n->sprite->size = {6, 3}; // 60 x 30: another size of art that already has one
    const Renderer::Stats scaled = Frame();
    EXPECT_EQ(scaled.sprites, 1);
    EXPECT_EQ(scaled.spritesScaled, 1) << "a new size is drawn from the one there is";
    Frames(kSteady);
    renderer->FinishArt();
    const Renderer::Stats exact = Frame();
    EXPECT_EQ(exact.spritesScaled, 0);
    EXPECT_EQ(exact.artMade, 2);
    EXPECT_EQ(exact.artTextures, 2);

    // The scene is rebuilt (a new game): the same sizes are drawn from what was made.
    world.Detach(n);
    Show({4, 2});
    Show({6, 3})->localPosition = {0, 3, 0};
    const Renderer::Stats rebuilt = Frame();
    EXPECT_EQ(rebuilt.sprites, 2);
    EXPECT_EQ(rebuilt.spritesScaled, 0);
    EXPECT_EQ(rebuilt.artMade, 2) << "art was rasterised twice";
}

// The stand-in for a size not made yet is the picture SDL's own scaled copy would draw (made
// without SDL's temporary surfaces).
TEST_F(ArtStoreTest, TheScaledStandInLooksAsSdlsOwnScaledCopy) {
    Open();
    Node* n = Show({4, 2});
    Frame();
    n->sprite->size = {6, 3}; // 60 x 30 at (20, 35), drawn from the 40 x 20 raster
    ASSERT_EQ(Frame().spritesScaled, 1);

    SDL_Surface* reference = SDL_CreateRGBSurfaceWithFormat(0, 100, 100, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(reference);
    ArtRasteriser::Done raster = ArtRasteriser::Make({art, 40, 20}, nullptr);
    ASSERT_NE(raster.surface, nullptr);
    SDL_Texture* t = SDL_CreateTextureFromSurface(r, raster.surface);
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RenderClear(r);
    const SDL_Rect dst{20, 35, 60, 30};
    SDL_RenderCopy(r, t, nullptr, &dst);
    SDL_RenderFlush(r);
    int worst = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) {
            const SDL_Color a = At(surface, x, y), b = At(reference, x, y);
            worst = std::max({worst, std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
        }
    EXPECT_LE(worst, 2);
    SDL_DestroyTexture(t);
    SDL_DestroyRenderer(r);
    SDL_FreeSurface(reference);
    SDL_FreeSurface(raster.surface);
}

TEST_F(ArtStoreTest, ASecondRunReadsTheDiskCache) {
    Open();
    Show({4, 2});
    EXPECT_EQ(Frame().artMade, 1);
    Open(); // a new renderer: as the next run of the game would
    const Renderer::Stats warm = Frame();
    EXPECT_EQ(warm.artMade, 0);
    EXPECT_EQ(warm.artLoaded, 1);
    EXPECT_EQ(warm.spritesScaled, 0);
}

// Art the game expects to draw is made ahead into the disk cache, not into memory: it holds no
// texture until it is drawn, and is then read from the disk instead of rasterised.
TEST_F(ArtStoreTest, PrefetchedArtWaitsOnTheDiskUntilItIsDrawn) {
    Open();
    renderer->PrefetchArt(art, 40, 20);
    Frames(2); // sent once the first frame is out
    renderer->FinishArt();
    const auto files = [this] {
        int n = 0;
        std::error_code ec;
        for (auto it = std::filesystem::recursive_directory_iterator(dir / "cache", ec);
             it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
            n += it->is_regular_file(ec) ? 1 : 0;
        return n;
    };
    EXPECT_EQ(files(), 1);
    EXPECT_EQ(Frame().artTextures, 0);
    Show({4, 2}); // 40 x 20
    const Renderer::Stats shown = Frame();
    EXPECT_EQ(shown.spritesScaled, 0);
    EXPECT_EQ(shown.artMade, 0);
    EXPECT_EQ(shown.artLoaded, 1);
    EXPECT_EQ(shown.artTextures, 1);
    // Asked again with the file there: nothing is made or read.
    renderer->PrefetchArt(art, 40, 20);
    renderer->PrefetchArt(art, 60, 30);
    renderer->FinishArt();
    EXPECT_EQ(files(), 2);
    const Renderer::Stats after = Frame();
    EXPECT_EQ(after.artTextures, 1);
    EXPECT_EQ(after.artLoaded, 1);
}

// Art that pops in from a small scale (an announcement) has its size at rest made ahead: the
// frames that grow it are drawn from that one, and at rest it is exact at once. Whether the
// workers finish the preloaded size before the first frame or not, that frame waits for nothing
// it could draw from, and has art to show.
TEST_F(ArtStoreTest, APreloadedSizeIsTheStandInWhileTheArtGrowsToIt) {
    Node* n = Show({2, 1});
    for (const bool finishedFirst : {true, false}) {
        SCOPED_TRACE(finishedFirst ? "preload finished before the first frame" : "preload racing it");
        fs::remove_all(dir / "cache"); // made, not read from the disk, each time
        Open();
        renderer->PreloadArt(art, 60, 30);
        if (finishedFirst) renderer->FinishArt();
        n->sprite->size = {2, 1}; // 20 x 10: the first frame of the pop-in
        const Renderer::Stats first = Frame();
        EXPECT_GE(first.artTextures, 1);
        if (finishedFirst) {
            EXPECT_EQ(first.artMade, 1) << "only the size at rest";
            EXPECT_EQ(first.spritesScaled, 1) << "the small frame is drawn from the size at rest";
        } else {
            // The small size is made beside it only if the size at rest was not out yet.
            EXPECT_EQ(first.artMade, first.artTextures);
            EXPECT_EQ(first.spritesScaled + first.artTextures, 2);
        }
        renderer->FinishArt();
        n->sprite->size = {5, 2.5f}; // growing: drawn from the nearest, the size at rest
        const Renderer::Stats growing = Frame();
        EXPECT_EQ(growing.spritesScaled, 1);
        n->sprite->size = {6, 3}; // at rest
        EXPECT_EQ(Frame().spritesScaled, 0) << "at rest it is copied 1:1 from the first frame on";
        // Asked again (the next announcement of the kind): nothing new is made.
        const int made = Frame().artMade;
        renderer->PreloadArt(art, 60, 30);
        EXPECT_EQ(Frame().artMade, made);
    }
}

TEST_F(ArtStoreTest, TheBudgetDropsWhatIsNoLongerDrawn) {
    Open(40 * 20 * 4 + 60 * 30 * 4); // room for these two sizes, not for a third
    Node* n = Show({4, 2});
    Frame();
    n->sprite->size = {6, 3};
    Frames(kSteady);
    renderer->FinishArt();
    EXPECT_EQ(Frame().artTextures, 2);
    n->sprite->size = {8, 4};
    Frames(kSteady);
    renderer->FinishArt();
    Frame();
    const Renderer::Stats s = Frame();
    EXPECT_EQ(s.spritesScaled, 0);
    EXPECT_LE(s.artTextures, 1) << "over the budget, the sizes not drawn any more stay";
    // The first size comes back from the disk, not from the rasteriser.
    n->sprite->size = {4, 2};
    Frames(kSteady);
    renderer->FinishArt();
    const Renderer::Stats back = Frame();
    EXPECT_EQ(back.spritesScaled, 0);
    EXPECT_EQ(back.artMade, 3);
    EXPECT_GE(back.artLoaded, 1);
}

} // namespace
