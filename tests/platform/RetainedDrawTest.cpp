// Drawing only what changed gives, frame after frame, exactly the picture of drawing everything:
// two renderers draw the same changing scene, one retained and one whole, and every pixel is
// compared. A frame where nothing changed draws nothing and needs no present; a small change
// redraws a small part of the screen.
#include "platform/Art.hpp"
#include "platform/Input.hpp"
#include "platform/Render.hpp"
#include "support/TempDir.hpp"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace gt;

// Each test builds one scene under a world node and a canvas node, draws it with two software
// renderers that have a surface each, and edits the nodes between frames. Edits add up: a step
// starts from the scene the step before it left, so the order of steps is part of what is tested.
// Frame draws the current scene on both renderers and gives back the retained one's answer, and
// Differences then compares the two surfaces. Camera and screen are shared by the whole process,
// so the fixture sets them before making the renderers and restores them afterwards.
constexpr const char* kBadge =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32" viewBox="0 0 32 32">
  <circle cx="16" cy="16" r="14" fill="#e04030"/><rect x="9" y="9" width="14" height="14" fill="#30c0f0"
  fill-opacity="0.7"/></svg>)";
// The first rect fills the whole view box with an opaque colour, so a wall sprite at full alpha
// hides everything under it. The badge is round and leaves its corners clear, so what lies below
// it shows there.
constexpr const char* kWall =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16">
  <rect width="16" height="16" fill="#405070"/><rect x="2" y="2" width="12" height="12" fill="#8090b0"/></svg>)";

// One renderer with the surface it draws into. Apart from the retained flag both targets are set
// up alike, so a difference in pixels can only come from how the frames are drawn.
struct Target {
    SDL_Surface* surface = nullptr;
    SDL_Renderer* sdl = nullptr;
    std::unique_ptr<Renderer> renderer;
    Target(bool retained, const std::string& cache) {
        surface = SDL_CreateRGBSurfaceWithFormat(0, 160, 120, 32, SDL_PIXELFORMAT_RGBA32);
        sdl = SDL_CreateSoftwareRenderer(surface);
        Renderer::Options o;
        o.artTiming = Renderer::Options::ArtTiming::Immediate;
        o.rasterCacheFolder = cache;
        o.retained = retained;
        renderer = std::make_unique<Renderer>(sdl, o);
        renderer->SetClearColor({0.1f, 0.1f, 0.2f, 1});
    }
    // The order matters: the Renderer uses the SDL renderer, which in turn draws into the surface.
    // Left to the member's own destructor, the Renderer would go last, after the SDL renderer it
    // was given had been destroyed.
    ~Target() {
        renderer.reset();
        SDL_DestroyRenderer(sdl);
        SDL_FreeSurface(surface);
    }
};

class RetainedDrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        _temp = std::make_unique<gt::test::TempDir>("gemtide-retained");
        dir = _temp->Path() / "t";
        fs::remove_all(dir);
        fs::create_directories(dir);
        savedCamera = Camera::Main();
        savedScreen = Screen::Get();
        // The same size as the surfaces in Target and the bounds in Differences; change them
        // together.
        Screen::Set({160, 120, 1.0f});
        Camera::Main().position = {0, 0, -10};
        Camera::Main().orthographicSize = 6; // 10 pixels a unit
        badge.art = Register("badge.svg", kBadge);
        wall.art = Register("wall.svg", kWall);
        canvas.space = Space::Canvas;
        whole = std::make_unique<Target>(false, (dir / "cache").string());
        kept = std::make_unique<Target>(true, (dir / "cache").string());
    }
    void TearDown() override {
        // The renderers go before the folder that holds their raster cache is removed.
        kept.reset();
        whole.reset();
        Camera::Main() = savedCamera;
        Screen::Set(savedScreen);
        fs::remove_all(dir);
    }
    int Register(const char* name, const char* svg) {
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before its path is registered.
        std::ofstream(dir / name) << svg;
        return RegisterArtFile((dir / name).string());
    }
    // The node keeps the address of the sprite, not a copy, so the sprite must outlive it; the
    // fixture's badge and wall do, being declared before the world.
    Node* Add(Node& parent, const Sprite& s, Vector3 pos, Vector2 size, int order) {
        Node* n = parent.CreateChild("sprite");
        n->localPosition = pos;
        n->sprite = SpriteRenderer{};
        n->sprite->sprite = &s;
        n->sprite->size = size;
        n->sprite->sortingOrder = order;
        return n;
    }
    // Draws the scene on both; true when the retained one said it changed something.
    bool Frame() {
        // Both renderers must see every frame. If one missed a step, the retained picture would be
        // compared with a drawing of another scene. The answer of the whole renderer is dropped,
        // as only the retained one is asked whether anything changed.
        whole->renderer->DrawFrame(&world, &canvas);
        return kept->renderer->DrawFrame(&world, &canvas);
    }
    // Counts differing rows, not pixels: 0 means equal pictures and 120 is the most. Rows are
    // found by each surface's own pitch, but only the 160 * 4 = 640 bytes of real pixels are
    // compared, so padding at the end of a row cannot count as a difference.
    int Differences() const {
        int n = 0;
        for (int y = 0; y < 120; ++y)
            n += std::memcmp(
                     static_cast<const unsigned char*>(whole->surface->pixels) + y * whole->surface->pitch,
                     static_cast<const unsigned char*>(kept->surface->pixels) + y * kept->surface->pitch,
                     160 * 4) != 0;
        return n;
    }

    fs::path dir;

    std::unique_ptr<gt::test::TempDir> _temp; // a folder of this test's own
    Camera savedCamera;
    ScreenState savedScreen;
    Sprite badge, wall;
    Node world{"world"}, canvas{"canvas"};
    std::unique_ptr<Target> whole, kept;
};

TEST_F(RetainedDrawTest, EveryFrameEqualsTheWholeDrawing) {
    for (int x = -7; x <= 7; ++x)
        Add(world, wall, {static_cast<float>(x), -2, 0}, {1, 1}, 0);
    // Badges a and b are 2 units wide with centres 1 unit apart, so about half of each lies over
    // the other. Redrawing one therefore has to bring back the right part of the other, in sorting
    // order.
    Node* a = Add(world, badge, {-3, 1, 0}, {2, 2}, 5);
    Node* b = Add(world, badge, {-2, 1.5f, 0}, {2, 2}, 6); // overlaps a
    Node* label = canvas.CreateChild("label");
    label->localPosition = {0, 400, 0};
    label->text = TextRenderer{};
    label->text->text = "0:56";
    label->text->fontSize = 120;
    Node* hidden = Add(world, badge, {4, 3, 0}, {1.5f, 1.5f}, 7);
    // Inactive from the first frame on, so the step that shows it adds a sprite where the retained
    // picture has none yet.
    hidden->SetActive(false);

    // The names are more than labels: the loop below expects no change from a step whose name
    // starts with "nothing" and a change from the others, so renaming a step can alter what is
    // checked.
    const std::vector<std::pair<const char*, std::function<void()>>> steps = {
        {"first frame", [] {}},
        {"nothing", [] {}},
        {"a moves under b",
         [&] {
             a->localPosition = {-2.4f, 1.2f, 0};
         }},
        {"b is tinted",
         [&] {
             b->sprite->color = {1, 0.5f, 0.5f, 0.8f};
         }},
        {"the clock ticks", [&] { label->text->text = "0:55"; }},
        {"a pulses (a stand-in size)",
         [&] {
             a->localScale = {1.13f, 1.13f, 1};
         }},
        {"a pulses again",
         [&] {
             a->localScale = {0.91f, 0.91f, 1};
         }},
        {"a turns", [&] { a->localRotation = 30; }},
        {"one appears", [&] { hidden->SetActive(true); }},
        {"b goes under a", [&] { b->sprite->sortingOrder = 4; }},
        {"a goes away", [&] { a->SetActive(false); }},
        {"a wall tile fades", [&] { world.Children()[3]->sprite->color.a = 0.4f; }},
        {"the label turns and moves",
         [&] {
             label->localRotation = 12;
             label->localPosition = {-100, 300, 0};
         }},
        {"nothing again", [] {}},
    };
    for (const auto& [what, change] : steps) {
        SCOPED_TRACE(what);
        change();
        const bool changed = Frame();
        EXPECT_EQ(Differences(), 0) << "rows differ from the whole drawing";
        // Compares the first 7 letters, so "nothing again" counts too. An idle frame has to report
        // no change and also have redrawn no region.
        if (std::strncmp(what, "nothing", 7) == 0) {
            EXPECT_FALSE(changed);
            EXPECT_EQ(kept->renderer->LastFrameStats().regions, 0);
        } else {
            EXPECT_TRUE(changed);
        }
    }
}

TEST_F(RetainedDrawTest, ClippedScrollingFadingAndOffsetDrawingEqualTheWholeDrawing) {
    for (int x = -7; x <= 7; ++x)
        Add(world, wall, {static_cast<float>(x), 0, 0}, {1, 1}, 0);
    // A list in a clip rectangle (a scroll view), a group with a tint (a fading popup) and a
    // sprite drawn off its object's origin (a widget's pivot).
    Node* list = world.CreateChild("list");
    list->localPosition = {-3, 0, 0};
    list->clip = ClipRect{{0, 0}, {3, 4}};
    Node* content = list->CreateChild("content");
    // The centres run from y = 2 down to 2 - 1.6 * 5 = -6, a column of 8 units against a clip 4
    // units high. Some badges are thus cut or hidden, and scrolling brings others into view.
    for (int i = 0; i < 6; ++i)
        Add(*content, badge, {0, 2.0f - 1.6f * static_cast<float>(i), 0}, {1.4f, 1.4f}, 3);
    Node* group = world.CreateChild("group");
    group->localPosition = {3, 1, 0};
    Add(*group, badge, {0, 0, 0}, {2, 2}, 4);
    // Its parent stands at (3, 1), so this badge is at (4, -1) in the world. Tint steps on the
    // group have to reach it although its own fields stay the same.
    Node* off = Add(*group, badge, {1, -2, 0}, {1, 1}, 4);

    const std::vector<std::pair<const char*, std::function<void()>>> steps = {
        {"first frame", [] {}},
        {"nothing", [] {}},
        {"the list scrolls", [&] { content->localPosition.y = 0.7f; }},
        {"it scrolls on", [&] { content->localPosition.y = 2.3f; }},
        {"the group fades",
         [&] {
             group->tint = {1, 1, 1, 0.5f};
         }},
        {"the group is tinted",
         [&] {
             group->tint = {1, 0.6f, 0.6f, 0.5f};
         }},
        {"the group fades out", [&] { group->tint.a = 0; }},
        {"and back in", [&] { group->tint = Color::White(); }},
        {"a sprite moves off its origin",
         [&] {
             off->sprite->offset = {0.6f, 0.3f};
         }},
        {"the window of the list grows",
         [&] {
             list->clip->size = {3, 6};
         }},
        {"nothing again", [] {}},
    };
    for (const auto& [what, change] : steps) {
        SCOPED_TRACE(what);
        change();
        const bool changed = Frame();
        EXPECT_EQ(Differences(), 0) << "rows differ from the whole drawing";
        if (std::strncmp(what, "nothing", 7) == 0) {
            EXPECT_FALSE(changed);
        } else {
            EXPECT_TRUE(changed);
        }
    }
}

// A changed part that an opaque picture (the background) covers whole is not cleared before it is
// drawn again: the picture replaces every pixel of it. Where the picture is faded, or leaves part
// of it uncovered, the part is cleared; either way the frame equals the whole drawing.
TEST_F(RetainedDrawTest, PartsUnderAnOpaqueBackgroundAreNotClearedFirst) {
    // At 10 pixels a unit, 16 x 12 units is 160 x 120 pixels, exactly the screen. Order -10 puts
    // it below the badge.
    Node* back = Add(world, wall, {0, 0, 0}, {16, 12}, -10);
    Node* a = Add(world, badge, {-3, 1, 0}, {2, 2}, 5);
    const std::vector<std::pair<const char*, std::function<void()>>> steps = {
        {"first frame", [] {}},
        {"a pulses",
         [&] {
             a->localScale = {1.13f, 1.13f, 1};
         }},
        {"a pulses again",
         [&] {
             a->localScale = {0.91f, 0.91f, 1};
         }},
        {"the background fades", [&] { back->sprite->color.a = 0.6f; }},
        {"a pulses over it",
         [&] {
             a->localScale = {1.05f, 1.05f, 1};
         }},
        {"the background is opaque and smaller",
         [&] {
             back->sprite->color.a = 1;
             // Now it spans x from -3 to 3 and y from -2 to 2. The badge is centred at x = -3,
             // right on the left edge, so half of it has no background behind it.
             back->sprite->size = {6, 4};
         }},
        {"a pulses half off it",
         [&] {
             a->localScale = {1.2f, 1.2f, 1};
         }},
        {"a shrinks half off it",
         [&] {
             a->localScale = {0.8f, 0.8f, 1};
         }},
    };
    for (const auto& [what, change] : steps) {
        SCOPED_TRACE(what);
        change();
        EXPECT_TRUE(Frame());
        EXPECT_EQ(Differences(), 0) << "rows differ from the whole drawing";
    }
    // Replayed to read the counts of each kind of step.
    const auto clearedAfter = [&](const std::function<void()>& change) {
        change();
        Frame();
        EXPECT_EQ(Differences(), 0);
        const Renderer::Stats& s = kept->renderer->LastFrameStats();
        EXPECT_FALSE(s.wholeFrame);
        EXPECT_GE(s.regions, 1);
        return s.regionsCleared;
    };
    back->sprite->size = {16, 12};
    // Draws the background's own change in a frame of its own, so that the count that follows
    // comes from the badge's change alone. The later Frame calls between the counts do the same.
    Frame();
    EXPECT_EQ(clearedAfter([&] { a->localScale = {1.1f, 1.1f, 1}; }), 0) << "under the whole background";
    back->sprite->color.a = 0.6f;
    Frame();
    // At least 1 rather than an exact number, because how a change is split into regions is not
    // fixed here.
    EXPECT_GE(clearedAfter([&] { a->localScale = {0.95f, 0.95f, 1}; }), 1) << "under a faded background";
    back->sprite->color.a = 1;
    back->sprite->size = {6, 4};
    Frame();
    EXPECT_GE(clearedAfter([&] { a->localScale = {0.7f, 0.7f, 1}; }), 1) << "half off the background";
}

TEST_F(RetainedDrawTest, ASmallChangeRedrawsASmallPart) {
    for (int x = -7; x <= 7; ++x)
        Add(world, wall, {static_cast<float>(x), -2, 0}, {1, 1}, 0);
    Node* label = canvas.CreateChild("label");
    label->text = TextRenderer{};
    label->text->text = "0:56";
    label->text->fontSize = 100;
    Frame();
    // Nothing has been drawn yet to build on, so the first frame is a whole one.
    EXPECT_TRUE(kept->renderer->LastFrameStats().wholeFrame);
    label->text->text = "0:55";
    EXPECT_TRUE(Frame());
    const Renderer::Stats& s = kept->renderer->LastFrameStats();
    EXPECT_FALSE(s.wholeFrame);
    EXPECT_GE(s.regions, 1);
    // Less than a quarter of the screen: 4800 of 19200 pixels. Only the last digit of the text
    // differs.
    EXPECT_LT(s.regionPixels, 160 * 120 / 4);
    EXPECT_EQ(Differences(), 0);
    // The scene is the same as in the last frame, yet after this call the next frame must be drawn
    // whole and reported as changed.
    kept->renderer->RedrawAll();
    EXPECT_TRUE(Frame());
    EXPECT_TRUE(kept->renderer->LastFrameStats().wholeFrame);
}

} // namespace
