// The two atlases: every sprite name the game asks for exists (with or without a
// renderer), misses are reported once per name, and the expected raster sizes
// follow the drawn scale without invalidating the sprites already handed out.
#include "presentation/atlas/AtlasManager.hpp"
#include "platform/Log.hpp"
#include "platform/Render.hpp"
#include "platform/headless/HeadlessBackend.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace gt;

namespace {

// Captures log lines for the lifetime of the fixture.
struct LogCapture {
    std::vector<std::string> lines;
    // Holds the sink that was active before the capture, so that the destructor can put it back.
    LogSink previous;
    LogCapture() {
        // The sink keeps a raw pointer to this object, so the capture must stay at one address
        // while it is installed. Each line is copied into a string because a string_view does not
        // own its text.
        previous = SetLogSink([this](LogKind, std::string_view t) { lines.emplace_back(t); });
    }
    ~LogCapture() { SetLogSink(std::move(previous)); }
};

// Builds 28 names: three for each of the seven colour indices, zero-padded as in
// "item_03_Liner_Row", and seven fixed ones.
std::vector<std::string> NamesTheGameAsksFor() {
    std::vector<std::string> names;
    for (int c = 0; c < 7; ++c) {
        names.push_back(fmt::format("item_{:02}", c));
        names.push_back(fmt::format("item_{:02}_Liner_Col", c));
        names.push_back(fmt::format("item_{:02}_Liner_Row", c));
    }
    for (const char* n : {"item_ColorRemover_Five", "border_00", "border_01", "item_life", "item_Time",
                          "booster_bomb", "item_package"})
        names.emplace_back(n);
    return names;
}

TEST(AtlasManager, KnowsEveryNameWithoutARenderer) {
    // The checks on texture -1 and width 0 below describe the state without a renderer, so one
    // left active by another test must stop this test here.
    ASSERT_EQ(Renderer::Active(), nullptr);
    AtlasManager atlas;
    EXPECT_EQ(AtlasManager::Inst, &atlas);
    for (const auto& n : NamesTheGameAsksFor()) {
        SCOPED_TRACE(n);
        const Sprite* s = atlas.GetSprite(eAtlasType::Item, n);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->name, n);
        EXPECT_EQ(s->texture, -1);
    }
    for (const char* n : {"arrow_green", "arrow_red", "background_01", "background_02", "background_03",
                          "background_04", "background_05"})
        EXPECT_NE(atlas.GetSprite(eAtlasType::UI, n), nullptr) << n;
    // Effect art sits in the Item atlas.
    EXPECT_NE(atlas.GetSprite(eAtlasType::Item, "fx_spark"), nullptr);
    EXPECT_NE(atlas.Item.GetSprite("fx_beam"), nullptr);
    // Art sizes in drawn units: a cell for a block, 720 x 1280 for a background.
    EXPECT_EQ(atlas.Item.UnitSize("item_00"), (Vector2{1, 1}));
    EXPECT_EQ(atlas.UI.UnitSize("background_01"), (Vector2{720, 1280}));
    EXPECT_EQ(atlas.Item.UnitSize("fx_beam"), (Vector2{4, 0.5f}));
    // Without a renderer nothing is expected.
    atlas.Rasterise(64, 1);
    EXPECT_EQ(atlas.GetSprite(eAtlasType::Item, "item_00")->pixelWidth, 0);
}

TEST(AtlasManager, MissingNamesGetThePlaceholderAndAreReportedOncePerAtlas) {
    // Declared before the atlas, so it also hears whatever the atlas logs while being built or
    // destroyed; the count of three below therefore requires a silent constructor.
    LogCapture log;
    AtlasManager atlas;
    const Sprite* placeholder = &atlas.Placeholder();
    EXPECT_EQ(atlas.GetSprite(eAtlasType::Item, "item_99"), placeholder);
    EXPECT_EQ(atlas.GetSprite(eAtlasType::Item, "item_99"), placeholder);
    EXPECT_EQ(atlas.GetSprite(eAtlasType::Item, "background_01"), placeholder); // a UI name asked of Item
    EXPECT_EQ(atlas.GetSprite(eAtlasType::UI, "item_99"), placeholder);
    EXPECT_NE(atlas.GetSprite(eAtlasType::Item, "item_00"), placeholder);
    // Four misses give three lines: the repeated "item_99" in Item is silent, while the same name
    // in UI counts as a new miss. The check is fatal because the lines are indexed next.
    ASSERT_EQ(log.lines.size(), 3u);
    EXPECT_EQ(log.lines[0], "AtlasManager: no sprite \"item_99\" in the Item atlas; drawing the placeholder");
    EXPECT_EQ(log.lines[1],
              "AtlasManager: no sprite \"background_01\" in the Item atlas; drawing the placeholder");
    EXPECT_EQ(log.lines[2], "AtlasManager: no sprite \"item_99\" in the UI atlas; drawing the placeholder");
}

TEST(AtlasManager, LaterDuplicateLeavesTheFirstAsInst) {
    AtlasManager first;
    {
        AtlasManager second;
        EXPECT_EQ(AtlasManager::Inst, &first);
    }
    // Destroying the second atlas must not clear the pointer, since it never took it over.
    EXPECT_EQ(AtlasManager::Inst, &first);
}

TEST(AtlasManager, ExpectsTheDrawnSizeAndKeepsSpritePointers) {
    HeadlessBackend::Options o;
    // 180 x 320 is a quarter of the 720 x 1280 background, matching the 0.25 scale passed below.
    o.width = 180;
    o.height = 320;
    HeadlessBackend backend(o);
    ASSERT_TRUE(backend.Ok());
    {
        // The inner block destroys the atlas and the scene nodes while the backend still exists.
        AtlasManager atlas;
        // Items get 48 pixels a unit, so the 4 x 0.5 beam expects 192 x 24; UI art is scaled by
        // 0.25, so 720 x 1280 becomes 180 x 320.
        atlas.Rasterise(48, 0.25f);
        const Sprite* gem = atlas.GetSprite(eAtlasType::Item, "item_03");
        const Sprite* bg = atlas.GetSprite(eAtlasType::UI, "background_02");
        const Sprite* beam = atlas.GetSprite(eAtlasType::Item, "fx_beam");
        ASSERT_TRUE(gem && bg && beam);
        EXPECT_GE(gem->art, 0);
        EXPECT_NE(gem->art, bg->art);
        EXPECT_EQ(gem->pixelWidth, 48);
        EXPECT_EQ(bg->pixelWidth, 180);
        EXPECT_EQ(bg->pixelHeight, 320);
        EXPECT_EQ(beam->pixelWidth, 192);
        EXPECT_EQ(beam->pixelHeight, 24);

        atlas.Rasterise(96, 0.5f);
        EXPECT_EQ(atlas.GetSprite(eAtlasType::Item, "item_03"), gem);
        // Read through the pointer fetched before the second call, which shows that the sprite was
        // updated in place.
        EXPECT_EQ(gem->pixelWidth, 96);

        // The gem is drawn: its centre is not the clear colour.
        backend.GetRenderer()->SetClearColor({0, 0, 0, 1});
        Node world("world");
        Node* n = world.CreateChild("gem");
        n->sprite = SpriteRenderer{};
        n->sprite->sprite = gem;
        // The main camera is shared state, so it is copied here and restored at the end; the
        // checks in between are non-fatal, so a failed one still reaches the restore.
        const Camera saved = Camera::Main();
        Camera::Main().position = {0, 0, -10};
        // Half the view height: 4 units over 320 pixels make 80 pixels a unit, centred on pixel
        // (90, 160).
        Camera::Main().orthographicSize = 2;
        backend.SetScene(&world, nullptr);
        backend.Step();
        const Color c = backend.PixelAt(90, 160);
        EXPECT_GT(c.r + c.g + c.b, 0.3f);
        EXPECT_EQ(backend.PixelAt(2, 2), (Color{0, 0, 0, 1}));
        Camera::Main() = saved;
    }
}

} // namespace
