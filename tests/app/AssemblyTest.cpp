// The assembled main scene on the headless backend: the managers are wired to
// each other and to the backend (art sized for the board, vibration reaching the
// device), games start in either mode, and the developer keys act.
#include "app/Assembly.hpp"
#include "board/GameManager.hpp"
#include "platform/Input.hpp"
#include "platform/headless/HeadlessBackend.hpp"
#include "platform/headless/RecordedAudio.hpp"
#include "player/Data.hpp"
#include "presentation/atlas/AtlasManager.hpp"
#include "presentation/sound/SoundManager.hpp"
#include "presentation/ui/Background.hpp"
#include "presentation/ui/FrameChecker.hpp"
#include "services/HapticManager.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include <memory>

using namespace gt;

namespace {

class AssemblyTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedCamera = Camera::Main();
        HeadlessBackend::Options o;
        o.width = 360;
        o.height = 640;
        backend = std::make_unique<HeadlessBackend>(o);
        ASSERT_TRUE(backend->Ok());
        Assembly::Config config;
        config.haptics = &backend->Haptics();
        game = std::make_unique<Assembly>(config);
        backend->SetScene(game->World(), game->Canvas());
    }
    void TearDown() override {
        game.reset();
        backend.reset();
        Camera::Main() = savedCamera;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            backend->Step([this] { game->BeforeFrame(); }, HeadlessBackend::Draw::No);
    }

    Camera savedCamera;
    std::unique_ptr<HeadlessBackend> backend;
    std::unique_ptr<Assembly> game;
};

TEST_F(AssemblyTest, StartsEitherModeWithArtSizedForItsBoard) {
    game->StartGame(eGameMode::Blitz);
    ASSERT_NE(GameManager::Inst, nullptr);
    EXPECT_EQ(GameManager::Inst->mapSizeX, 8);
    const Sprite* bg = game->Back().Node()->sprite->sprite;
    ASSERT_NE(bg, nullptr);
    EXPECT_EQ(bg->name.rfind("background_0", 0), 0u);
    const float cell = Camera::Main().PixelsPerUnit();
    EXPECT_NEAR(AtlasManager::Inst->RasterisedCellPixels(), cell, cell * 0.13f);
    const Sprite* gem = AtlasManager::Inst->GetSprite(eAtlasType::Item, "item_00");
    EXPECT_GE(gem->art, 0);
    EXPECT_EQ(gem->pixelWidth, static_cast<int>(std::lround(cell)));
    Frames(30);
    backend->Step();
    // The middle of the board shows a gem or a tile, not the clear colour.
    const Vector2 mid = Camera::Main().WorldToScreenPoint({3.5f, 3.5f, 0});
    const Color c = backend->PixelAt(static_cast<int>(mid.x), static_cast<int>(mid.y));
    EXPECT_FALSE(c.r < 0.08f && c.g < 0.09f && c.b < 0.16f);

    game->StartGame(eGameMode::Endless);
    EXPECT_EQ(GameManager::Inst->mapSizeX, 6);
    EXPECT_EQ(GameManager::Inst->_allBlock.size(), 2u * 6u * 8u); // the Blitz board is gone
    Frames(5);
}

TEST_F(AssemblyTest, VibrationReachesTheBackendsDevice) {
    ASSERT_NE(HapticManager::Inst, nullptr);
    HapticManager::Inst->Enter(50);
    HapticManager::Inst->Cancel();
    EXPECT_EQ(backend->Rumbles(), (std::vector<long>{50, 0}));
}

TEST_F(AssemblyTest, DeveloperKeysSwitchModeItemsAndTheReadOut) {
    game->StartGame(eGameMode::Blitz);
    backend->SetScript(
        InputScript().KeyPress(1, Key::N2).KeyPress(3, Key::I).KeyPress(4, Key::F).KeyPress(6, Key::N1));
    EXPECT_FALSE(game->Frames().Visible());
    Frames(3);
    EXPECT_EQ(GameManager::Inst->_mode, eGameMode::Endless);
    EXPECT_FALSE(GameManager::Inst->_itemMake); // Endless makes no items...
    Frames(1);
    EXPECT_TRUE(GameManager::Inst->_itemMake); // ...until the developer says so
    Frames(1);
    EXPECT_TRUE(game->Frames().Visible());
    Frames(2);
    EXPECT_EQ(GameManager::Inst->_mode, eGameMode::Blitz);
    EXPECT_EQ(GameManager::Inst->mapSizeX, 8);
}

} // namespace

// Unmuting music plays the track of what is on screen: the lobby before a game,
// the mode's game music during one.
TEST(AssemblyMusic, UnmutingPicksTheMusicOfTheScreen) {
    HeadlessBackend::Options o;
    o.width = 360;
    o.height = 640;
    HeadlessBackend backend(o);
    ASSERT_TRUE(backend.Ok());
    RecordedAudio audio;
    Assembly::Config config;
    config.audio = &audio;
    Assembly game(config);
    const auto onlyMusic = [] {
        const auto& list = SoundManager::Inst->BgmList();
        return list.size() == 1 ? list.front().Name : eSoundName::No_match;
    };
    const auto toggle = [] {
        Data::Inst->SetIsBgmMute(true);
        Data::Inst->SetIsBgmMute(false);
    };
    toggle();
    EXPECT_EQ(onlyMusic(), eSoundName::Game_map_music);
    for (const auto& [mode, music] : {std::pair{eGameMode::Blitz, eSoundName::Game_music_2},
                                      std::pair{eGameMode::Endless, eSoundName::Game_music}}) {
        game.StartGame(mode);
        toggle();
        EXPECT_EQ(onlyMusic(), music);
    }
}
