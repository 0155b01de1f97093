// A game from start to teardown: each mode's settings and camera, the ready
// phase, the Blitz countdown with its warning and its end after a running turn,
// the Endless end on a board without moves, the end sequence, and the exit.
#include "app/Bot.hpp"
#include "board/BoardFixture.hpp"
#include "platform/Graphics.hpp"
#include "platform/headless/RecordedAudio.hpp"
#include "presentation/sound/SoundBridge.hpp"
#include "presentation/sound/SoundManager.hpp"

#include <algorithm>

namespace {

class LifecycleTest : public BoardFixture {
protected:
    void SetUp() override {
        BoardFixture::SetUp();
        audio = std::make_unique<gt::RecordedAudio>();
        sound = std::make_unique<SoundManager>(*audio);
    }
    void TearDown() override {
        if (gm) gm->GameExit();
        sound.reset();
        audio.reset();
        BoardFixture::TearDown();
    }
    int Playing(eSoundName n) const { // music tracks of that name
        return static_cast<int>(std::count_if(sound->BgmList().begin(), sound->BgmList().end(),
                                              [n](const PlayingAudio& p) { return p.Name == n; }));
    }
    int Played(eSoundName n) const { return static_cast<int>(std::count(sounds.begin(), sounds.end(), n)); }

    std::unique_ptr<gt::RecordedAudio> audio;
    std::unique_ptr<SoundManager> sound;
};

struct StartCase {
    eGameMode mode;
    int w, h, colours;
    bool items;
};

class GameStartByMode : public LifecycleTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(GameStartByMode, AppliesTheModeAndOpensInputAfterTheReadyPhase) {
    const StartCase c = GetParam();
    data->SetScore(999);
    data->SetMoveCount(5);
    gm->_bombCnt = 4;
    ui->_mode = c.mode;
    ui->GameStart();
    EXPECT_EQ(gm->_mode, c.mode);
    EXPECT_EQ(gm->mapSizeX, c.w);
    EXPECT_EQ(gm->mapSizeY, c.h);
    EXPECT_EQ(bmc->ColorKind, c.colours);
    EXPECT_EQ(gm->_itemMake, c.items);
    EXPECT_EQ(gm->_state, eState::Idle);
    EXPECT_EQ(data->Score(), 0);
    EXPECT_EQ(data->MoveCount(), 0);
    EXPECT_FLOAT_EQ(gm->_hintTimer, 2.0f);
    if (c.mode == eGameMode::Endless) {
        EXPECT_EQ(gm->_bombCnt, 1);
        EXPECT_EQ(hud->endless->_bombCntTxt->text->text, "1");
    } else {
        EXPECT_EQ(gm->_bombCnt, 4) << "Blitz leaves the bombs alone";
        EXPECT_FLOAT_EQ(gm->_timer, 60.0f);
    }
    // The camera frames the board: centred across, half a cell above its middle.
    EXPECT_FLOAT_EQ(gt::Camera::Main().position.x, (c.w - 1) * 0.5f);
    EXPECT_FLOAT_EQ(gt::Camera::Main().position.y, c.h * 0.5f);

    // Input stays closed while the ready phase plays.
    EXPECT_TRUE(gm->isGameEnd);
    Tap({1, 1});
    EXPECT_EQ(gm->_currSelectBlock, nullptr);
    EXPECT_FALSE(blitz->_isEnter);
    ASSERT_TRUE(RunUntil([this] { return !gm->isGameEnd; }, 90));
    EXPECT_EQ(blitz->_isEnter, c.mode == eGameMode::Blitz);
    EXPECT_FALSE(gm->hintCombine.empty()) << "the first move search ran";
    EXPECT_TRUE(Invariants());
}

INSTANTIATE_TEST_SUITE_P(Modes, GameStartByMode,
                         ::testing::Values(StartCase{eGameMode::Blitz, 8, 8, 6, true},
                                           StartCase{eGameMode::Endless, 6, 8, 7, false}),
                         [](const auto& info) {
                             return info.param.mode == eGameMode::Blitz ? "Blitz" : "Endless";
                         });

TEST_F(LifecycleTest, CameraSizeTruncatesRowsPerWidthBeforeHalving) {
    const int w = gt::Screen::Width(), h = gt::Screen::Height();
    struct Case {
        int width, height;
        eGameMode mode;
        float size;
    };
    // Landscape and square windows fit the portrait area between their bars (a
    // 1280 x 720 window: 405 x 720; 1000 x 1000: 562 x 1000); a window taller than
    // 9:21 its area between bars above and below (720 x 2000: 720 x 1680).
    for (const Case c : {Case{720, 1280, eGameMode::Blitz, 8.0f}, Case{600, 1300, eGameMode::Blitz, 9.5f},
                         Case{900, 1600, eGameMode::Endless, 6.0f}, Case{1280, 720, eGameMode::Blitz, 8.0f},
                         Case{1000, 1000, eGameMode::Blitz, 8.0f}, Case{720, 2000, eGameMode::Blitz, 10.5f},
                         Case{1920, 1080, eGameMode::Endless, 6.0f}}) {
        gt::Screen::Set({c.width, c.height, 1.0f});
        gm->GameStart(c.mode);
        const gt::Camera& cam = gt::Camera::Main();
        EXPECT_FLOAT_EQ(cam.orthographicSize, c.size) << c.width << "x" << c.height;
        // The whole board, edges included, lies inside the portrait area.
        const gt::Screen::Rect area = gt::Canvas::PortraitArea();
        const gt::Vector2 low = cam.WorldToScreenPoint({-0.5f, -0.5f, 0});
        const gt::Vector2 high = cam.WorldToScreenPoint({gm->mapSizeX - 0.5f, gm->mapSizeY - 0.5f, 0});
        EXPECT_GE(low.x, area.x) << c.width << "x" << c.height;
        EXPECT_LE(high.x, area.x + area.w) << c.width << "x" << c.height;
        EXPECT_GE(high.y, area.y) << c.width << "x" << c.height;
        EXPECT_LE(low.y, area.y + area.h) << c.width << "x" << c.height;
        // A press at a cell's centre on screen finds that cell.
        const gt::Vector3 back = cam.ScreenToWorldPoint(cam.WorldToScreenPoint({2, 3, 0}));
        EXPECT_NEAR(back.x, 2, 1e-3f);
        EXPECT_NEAR(back.y, 3, 1e-3f);
        gm->GameExit();
    }
    gt::Screen::Set({w, h, 1.0f});
}

TEST_F(LifecycleTest, BlitzWarnsOnceAtTenSecondsAndEndsAfterTheRunningTurn) {
    StartGame(eGameMode::Blitz);
    gm->_timer = 10.2f;
    Step(6);
    EXPECT_EQ(Playing(eSoundName::Warning_time), 0);
    Step(10);
    EXPECT_TRUE(gm->_isPlayed_WarningTime);
    EXPECT_EQ(Playing(eSoundName::Warning_time), 1);
    Step(30);
    EXPECT_EQ(Playing(eSoundName::Warning_time), 1) << "the warning starts once";

    // Leave a liner on the board for the end, then start a matching swap just before time-up.
    Block* liner = At(0, 0);
    liner->_item = eItem::Liner_Row;
    liner->ChangeItemSprite(eItem::Liner_Row, true);
    gm->hintCombine.clear();
    Bot bot(*gm);
    Bot::Swap swap;
    ASSERT_TRUE(bot.ChooseSwap(swap));
    gm->_timer = 0.2f;
    Drag(swap.from, swap.to);
    ASSERT_NE(gm->_state, eState::Idle);
    ASSERT_TRUE(RunUntil([this] { return gm->_timer <= 0; }, 60));
    EXPECT_NE(gm->_state, eState::Idle) << "time ran out during the turn";
    EXPECT_FALSE(gm->isGameEnd);
    EXPECT_FALSE(blitz->_isEnter);
    EXPECT_EQ(blitz->_stackIdx, 0);

    const int stripesBefore = Played(eSoundName::Stripes_bonus);
    ASSERT_TRUE(RunUntil([this] { return gm->isGameEnd; }, 600));
    EXPECT_EQ(gm->_state, eState::Idle);
    EXPECT_EQ(gm->_scoreTemp, 0) << "the turn's points were committed first";
    EXPECT_GT(data->Score(), 0);
    const int score = data->Score();
    // The end announcement grades the score with the chain's points in it.
    ASSERT_TRUE(RunUntil([this] { return hud->GameEndLabel().node->ActiveSelf(); }, 120));
    EXPECT_EQ(DirectionRoot::ShownArt(hud->GameEndLabel()._mainImg),
              EndDirection::ArtNames[static_cast<std::size_t>(EndDirection::GetIdx(score))]);
    EXPECT_EQ(data->Score(), score);

    ASSERT_TRUE(RunUntil([this] { return gm->GameOverDone(); }, 60 * 30));
    EXPECT_GT(Played(eSoundName::Stripes_bonus), stripesBefore) << "the leftover items fired at the end";
    EXPECT_GE(data->Score(), score);
    EXPECT_EQ(Playing(eSoundName::Warning_time), 0) << "the end stops the music";
    Tap({3, 3});
    EXPECT_EQ(gm->_currSelectBlock, nullptr);
    EXPECT_TRUE(Invariants());
}

TEST_F(LifecycleTest, EndlessUsesTheBombOnNoMatchThenEndsWithoutOne) {
    StartGame(eGameMode::Endless);
    ASSERT_EQ(gm->_bombCnt, 1);
    Repaint(PaintedPicture(6, 8, {}));
    gm->FindMatchSystem();
    ASSERT_EQ(gm->_state, eState::NoMatch);
    ASSERT_TRUE(RunUntil([this] { return gm->_currBooster == eBooster::Bomb; }, 600))
        << "the bomb is offered and armed";
    EXPECT_TRUE(hud->endless->ToggleIsOn());
    EXPECT_FALSE(gm->isGameEnd);
    Tap({2, 4});
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_EQ(gm->_bombCnt, 0);
    EXPECT_FALSE(gm->isGameEnd);

    Repaint(PaintedPicture(6, 8, {}));
    gm->FindMatchSystem();
    ASSERT_TRUE(RunUntil([this] { return gm->isGameEnd; }, 600));
    EXPECT_EQ(gm->_currBooster, eBooster::None);
    ASSERT_TRUE(RunUntil([this] { return gm->GameOverDone(); }, 600));
    EXPECT_TRUE(Invariants());
}

TEST_F(LifecycleTest, ExitDuringATurnStopsEverythingAndRemovesTheBoard) {
    StartGame(eGameMode::Blitz);
    gm->hintCombine.clear();
    Bot bot(*gm);
    Bot::Swap swap;
    ASSERT_TRUE(bot.ChooseSwap(swap));
    Drag(swap.from, swap.to);
    ASSERT_TRUE(RunUntil([this] { return gm->_state == eState::Falling; }, 60));
    Step(5);
    ui->GameExit();
    EXPECT_TRUE(gm->isGameEnd);
    EXPECT_TRUE(gm->_allBlock.empty());
    EXPECT_TRUE(gm->_allTile.empty());
    EXPECT_TRUE(gm->_allSpawnPos.empty());
    EXPECT_TRUE(gm->hintCombine.empty());
    EXPECT_EQ(gm->_currSelectBlock, nullptr);
    for (int x = 0; x < gm->currMap.SizeX(); ++x)
        for (int y = 0; y < gm->currMap.SizeY(); ++y)
            EXPECT_EQ(gm->currMap(x, y), nullptr);
    EXPECT_FALSE(blitz->_isEnter);
    EXPECT_EQ(blitz->_stackIdx, 0);
    Step(120); // nothing of the old game may run on

    // The next game plays normally.
    StartGame(eGameMode::Endless);
    ASSERT_TRUE(bot.ChooseSwap(swap) || !gm->hintCombine.empty());
    EXPECT_TRUE(Invariants());
}

} // namespace

// A quick player who drags again in the very frame the last turn settles must not
// keep a finished Blitz game alive: once the clock is out, no new turn starts.
TEST_F(LifecycleTest, BlitzTakesNoNewTurnOnceTheClockIsOut) {
    StartGame(eGameMode::Blitz);
    Bot bot(*gm);
    Bot::Swap swap;
    gm->hintCombine.clear();
    ASSERT_TRUE(bot.ChooseSwap(swap));
    gm->_timer = 0.1f;
    Drag(swap.from, swap.to);
    ASSERT_TRUE(RunUntil([this] { return gm->_timer <= 0; }, 60));
    ASSERT_TRUE(RunUntil([this] { return gm->_state == eState::Idle; }, 600));
    if (!gm->isGameEnd) {
        gm->hintCombine.clear();
        ASSERT_TRUE(bot.ChooseSwap(swap));
        PressAndMove(CellWorld(swap.from), CellWorld(swap.to), 4);
        EXPECT_EQ(gm->_currSelectBlock, nullptr);
        EXPECT_EQ(gm->_state, eState::Idle);
    }
    EXPECT_TRUE(RunUntil([this] { return gm->isGameEnd; }, 10));
}
