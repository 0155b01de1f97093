// The interface gallery drawn off-screen at phone and desktop window shapes:
// the art is in place (checked at a few pixels; the frames are written as PNG to
// GEMTIDE_SCREENSHOT_DIR when it is set), a still screen allocates nothing and
// makes no rasters, and the popup works with the keyboard and the pointer.
#include "app/UiGallery.hpp"
#include "AllocationCounter.hpp"
#include "platform/Graphics.hpp"
#include "platform/Render.hpp"
#include "platform/headless/HeadlessBackend.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/Inspect.hpp"
#include "platform/ui/Toggle.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

using namespace gt;
using namespace gt::ui;

namespace {

struct Shape {
    int w, h;
};

class UiGalleryTest : public ::testing::TestWithParam<Shape> {
protected:
    void Open(Shape s, UiGallery::Page page) {
        gallery.reset();
        backend.reset();
        HeadlessBackend::Options o;
        o.width = s.w;
        o.height = s.h;
        backend = std::make_unique<HeadlessBackend>(o);
        ASSERT_TRUE(backend->Ok());
        canvas = std::make_unique<Node>("Canvas");
        canvas->space = Space::Canvas;
        gallery = std::make_unique<UiGallery>(canvas.get(), page);
        backend->SetScene(nullptr, canvas.get());
    }
    void TearDown() override {
        gallery.reset();
        canvas.reset();
        backend.reset();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            backend->Step();
    }
    // The colour at a fraction of a widget's rectangle (0, 0 is its lower-left corner).
    Color ColourIn(const Widget& w, float fx, float fy) const {
        const Rect r = w.CanvasRect();
        const Vector2 p = Canvas::ToScreen({r.x + r.w * fx, r.y + r.h * fy});
        return backend->PixelAt(static_cast<int>(p.x), static_cast<int>(p.y));
    }
    void Save(const std::string& name) {
        const char* dir = std::getenv("GEMTIDE_SCREENSHOT_DIR");
        const std::filesystem::path folder =
            dir && *dir ? std::filesystem::path(dir) : std::filesystem::temp_directory_path() / "gemtide-ui";
        std::filesystem::create_directories(folder);
        const auto file = folder / (name + ".png");
        ASSERT_TRUE(backend->SavePng(file.string()));
        EXPECT_GT(std::filesystem::file_size(file), 10000u);
    }

    std::unique_ptr<HeadlessBackend> backend;
    std::unique_ptr<Node> canvas;
    std::unique_ptr<UiGallery> gallery;
};

TEST_P(UiGalleryTest, ThePopupAndTheLobbyAreDrawnWholeInEveryWindowShape) {
    const Shape s = GetParam();
    const std::string size = std::to_string(s.w) + "x" + std::to_string(s.h);

    Open(s, UiGallery::Page::Popup);
    Frames(20);
    Save("popup_" + size);
    Root& root = gallery->Root();
    auto* retry = static_cast<Button*>(root.Find("Popups/Ranking/Retry"));
    auto* home = static_cast<Button*>(root.Find("Popups/Ranking/Home"));
    ASSERT_TRUE(retry && home);
    // The faces show their colours: green for the way forward, coral for leaving.
    const Color g = ColourIn(*retry, 0.12f, 0.6f), c = ColourIn(*home, 0.12f, 0.6f);
    EXPECT_GT(g.g, g.r + 0.2f) << size;
    EXPECT_GT(c.r, c.g + 0.2f) << size;
    // Everything of the popup is inside the window and can be clicked.
    for (const char* path : {"Popups/Ranking/Retry", "Popups/Ranking/Home", "Popups/Ranking/Close",
                             "Popups/Ranking/EndlessTab", "Popups/Ranking/Music"}) {
        const Widget* w = root.Find(path);
        ASSERT_NE(w, nullptr) << path;
        EXPECT_EQ(inspect::CanClick(root, *w), inspect::ClickResult::Clicked) << path << " at " << size;
    }
    // The dim covers the whole window, letterbox bars included, and the HUD behind is shielded.
    const Color corner = backend->PixelAt(2, s.h - 3);
    EXPECT_LT(corner.r + corner.g + corner.b, 1.0f) << size;
    EXPECT_EQ(inspect::CanClick(root, *root.Find("Hud/Pause")), inspect::ClickResult::Covered);

    Open(s, UiGallery::Page::Lobby);
    Frames(20);
    Save("lobby_" + size);
    Root& lobby = gallery->Root();
    for (const char* path :
         {"Lobby/Blitz", "Lobby/Endless", "Lobby/Ranking", "Lobby/More", "Lobby/Coins/Add"}) {
        const Widget* w = lobby.Find(path);
        ASSERT_NE(w, nullptr) << path;
        EXPECT_EQ(inspect::CanClick(lobby, *w), inspect::ClickResult::Clicked) << path << " at " << size;
    }
    EXPECT_EQ(inspect::CanClick(lobby, *lobby.Find("Lobby/Disabled")), inspect::ClickResult::NotClickable);
}

INSTANTIATE_TEST_SUITE_P(Windows, UiGalleryTest,
                         ::testing::Values(Shape{720, 1280}, Shape{720, 1520}, Shape{720, 1620},
                                           Shape{1280, 720}),
                         [](const auto& info) {
                             return std::to_string(info.param.w) + "x" + std::to_string(info.param.h);
                         });

class UiGallerySteady : public UiGalleryTest {};

TEST_F(UiGallerySteady, AStillScreenAllocatesNothingAndRastersNothing) {
    Open({720, 1280}, UiGallery::Page::Popup);
    Frames(30);
    const int panels = gallery->Root().Library().PanelsMade();
    const int art = backend->GetRenderer()->LastFrameStats().artMade;
    allocations::Start();
    Frames(120);
    const long allocated = allocations::Stop();
    EXPECT_EQ(allocated, 0);
    const Renderer::Stats& stats = backend->GetRenderer()->LastFrameStats();
    EXPECT_EQ(gallery->Root().Library().PanelsMade(), panels);
    EXPECT_EQ(stats.artMade, art);
    EXPECT_EQ(stats.textRasterised, 0);
    // Every still widget is copied 1:1 from a raster of its own size.
    EXPECT_GT(stats.sprites, 20); // a whole popup (rows clipped out of the list are not drawn)
    EXPECT_GT(stats.texts, 20);
    EXPECT_EQ(stats.spritesScaled, 0);
}

TEST_F(UiGallerySteady, TheKeyboardAndThePointerWorkThePopup) {
    Open({720, 1280}, UiGallery::Page::Popup);
    Frames(5);
    Root& root = gallery->Root();
    // Tab starts inside the popup, not on the HUD's pause button behind it.
    backend->Step([] { Input::KeyPressed(Key::Tab); });
    ASSERT_NE(root.Focused(), nullptr);
    EXPECT_EQ(root.Focused()->Name(), "Close");
    auto* endless = static_cast<Toggle*>(root.Find("Popups/Ranking/EndlessTab"));
    auto* blitz = static_cast<Toggle*>(root.Find("Popups/Ranking/BlitzTab"));
    EXPECT_EQ(inspect::Click(*backend, root, "Popups/Ranking/EndlessTab"), inspect::ClickResult::Clicked);
    EXPECT_TRUE(endless->IsOn());
    EXPECT_FALSE(blitz->IsOn());
    // The list scrolls under a drag that starts on a row.
    const Widget* row = root.Find("Popups/Ranking/List/Content/Row2");
    ASSERT_NE(row, nullptr);
    const Vector2 at = inspect::ScreenCenter(*row);
    inspect::Drag(*backend, at, at + Vector2{0, -200}, 8);
    EXPECT_FALSE(root.Find("Popups/Ranking/List/Content/Row0")->IsVisible());
    EXPECT_TRUE(root.Find("Popups/Ranking/List/Content/Row9")->IsVisible() ||
                root.Find("Popups/Ranking/List/Content/Row6")->IsVisible());
}

} // namespace
