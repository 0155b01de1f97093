// The bomb booster: arming through the HUD, the blast's area and order, what
// it costs and scores, and the vibration shared with the item firings.
#include "board/BoardFixture.hpp"
#include "presentation/sound/SoundBridge.hpp"

#include <algorithm>

namespace {

class BoosterTest : public BoardFixture {
protected:
    int EmptyCells() const {
        int n = 0;
        for (int x = 0; x < gm->mapSizeX; ++x)
            for (int y = 0; y < gm->mapSizeY; ++y)
                n += At(x, y) == nullptr;
        return n;
    }
    // Arms the bomb as the HUD toggle does and presses `cell`; returns once the
    // blast has removed its blocks and the fall has begun.
    void Blast(Position cell) {
        hud->endless->SetBombToggleValue(true);
        ASSERT_EQ(gm->_currBooster, eBooster::Bomb);
        Tap(cell);
        ASSERT_TRUE(RunUntil([this] { return gm->_state == eState::Falling; }, 600));
    }
};

struct AreaCase {
    Position cell;
    int blocks;
};

class BombArea : public BoosterTest, public ::testing::WithParamInterface<AreaCase> {};

TEST_P(BombArea, BlastsTheCellAndItsNeighboursOnTheBoard) {
    const AreaCase c = GetParam();
    Build(eGameMode::Endless, PaintedPicture(6, 8, {}));
    gm->_bombCnt = 1;
    hud->endless->SetBombCount(1);
    const int before = haptic->RequestCount();
    Blast(c.cell);
    EXPECT_EQ(EmptyCells(), c.blocks);
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy)
            if (gm->InBoard(c.cell.x + dx, c.cell.y + dy)) {
                EXPECT_EQ(At(c.cell.x + dx, c.cell.y + dy), nullptr);
            }
    // Plain blocks, no combo yet: (P + 1) x 10 in Endless.
    EXPECT_EQ(gm->_scoreTemp, (c.blocks * 10 + 1) * 10);
    EXPECT_EQ(data->Combo(), 0);
    EXPECT_EQ(data->MoveCount(), 0);
    EXPECT_EQ(haptic->RequestCount(), before + 1);
    EXPECT_EQ(haptic->LastMs(), 10);
    EXPECT_EQ(gm->_bombCnt, 0);
    EXPECT_EQ(gm->_currBooster, eBooster::None);
    EXPECT_FALSE(hud->endless->ToggleIsOn());
    EXPECT_FALSE(hud->endless->ToggleInteractable()) << "no bomb left: the toggle greys out";
    ASSERT_TRUE(RunUntilIdle());
    Step(30);
    EXPECT_TRUE(Invariants());
}

INSTANTIATE_TEST_SUITE_P(Cells, BombArea,
                         ::testing::Values(AreaCase{{0, 0}, 4}, AreaCase{{5, 7}, 4}, AreaCase{{0, 4}, 6},
                                           AreaCase{{3, 4}, 9}),
                         [](const auto& info) {
                             return "At" + std::to_string(info.param.cell.x) + "_" +
                                    std::to_string(info.param.cell.y);
                         });

TEST_F(BoosterTest, BombOnAnItemFiresTheItemFirst) {
    Build(eGameMode::Endless, PaintedPicture(6, 8, {{3, 4, "Y|"}}));
    std::vector<eSoundName> sounds;
    SetSfxProbe([&](eSoundName n) { sounds.push_back(n); });
    gm->_bombCnt = 2;
    hud->endless->SetBombCount(2);
    Blast({3, 4});
    SetSfxProbe({});
    // The whole column, plus the six other cells of the square.
    EXPECT_EQ(EmptyCells(), 8 + 6);
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), eSoundName::Stripes_bonus), 1);
    EXPECT_EQ(gm->_bombCnt, 1);
    EXPECT_TRUE(hud->endless->ToggleInteractable());
    ASSERT_TRUE(RunUntilIdle());
    Step(30);
    EXPECT_TRUE(Invariants());
}

TEST_F(BoosterTest, ArmedBombTakesThePressInsteadOfASwap) {
    Build(eGameMode::Endless, PaintedPicture(6, 8, {{0, 2, "R"}, {1, 2, "R"}, {2, 3, "R"}}));
    gm->_bombCnt = 1;
    hud->endless->SetBombToggleValue(true);
    Drag({2, 2}, {2, 3});
    EXPECT_EQ(gm->_currSelectBlock, nullptr);
    EXPECT_NE(gm->_state, eState::Moving);
    EXPECT_EQ(gm->_currBooster, eBooster::None) << "one arming, one blast";
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_EQ(data->MoveCount(), 0) << "a blast is no move";
}

TEST_F(BoosterTest, EveryArmingGoesThroughTheTogglesChecks) {
    Build(eGameMode::Endless, PaintedPicture(6, 8, {{0, 2, "R"}, {1, 2, "R"}, {2, 3, "R"}}));
    hud->endless->Enter();
    gm->FindMatchSystem();
    ASSERT_GT(gm->_matchCnt, 0);

    // No bomb in hand: a tap (or the developer key, which taps the same toggle) arms nothing.
    gm->_bombCnt = 0;
    hud->endless->SetBombCount(0);
    hud->endless->TapBombToggle();
    EXPECT_EQ(gm->_currBooster, eBooster::None);
    EXPECT_FALSE(hud->endless->ToggleIsOn());
    Tap({3, 3});
    EXPECT_EQ(gm->_bombCnt, 0) << "the count never goes below zero";
    EXPECT_EQ(EmptyCells(), 0);

    // A bomb in hand while the board is busy: the tap flips straight back.
    gm->_bombCnt = 1;
    hud->endless->SetBombCount(1);
    gm->_state = eState::Falling;
    hud->endless->TapBombToggle();
    EXPECT_EQ(gm->_currBooster, eBooster::None);
    EXPECT_FALSE(hud->endless->ToggleIsOn());
    gm->_state = eState::Idle;
    hud->endless->TapBombToggle();
    EXPECT_EQ(gm->_currBooster, eBooster::Bomb);
    EXPECT_TRUE(hud->endless->ToggleIsOn());
    hud->endless->TapBombToggle();
    EXPECT_EQ(gm->_currBooster, eBooster::None) << "turning the toggle off disarms";
}

TEST_F(BoosterTest, ArmedBombWaitsForAStillBoardAndNoPopup) {
    Build(eGameMode::Endless, PaintedPicture(6, 8, {}));
    gm->_bombCnt = 2;
    hud->endless->SetBombCount(2);
    hud->endless->SetBombToggleValue(true);

    // Armed during a fall (as an end-of-game offer may arm it): a press waits.
    gm->_state = eState::Falling;
    Tap({2, 4});
    EXPECT_EQ(gm->_bombCnt, 2);
    EXPECT_EQ(EmptyCells(), 0);
    EXPECT_EQ(gm->_currBooster, eBooster::Bomb);

    // A popup over the board takes the press, bomb or not.
    gm->_state = eState::NoMatch;
    TestPopup popup;
    popup.Enter();
    Tap({2, 4});
    EXPECT_EQ(gm->_bombCnt, 2);
    popup.Exit();

    // On a board with no move left it goes off, once.
    Tap({2, 4});
    EXPECT_EQ(gm->_bombCnt, 1);
    ASSERT_TRUE(RunUntil([this] { return gm->_state == eState::Falling; }, 120));
    EXPECT_EQ(EmptyCells(), 9);
    Tap({2, 4});
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_EQ(gm->_bombCnt, 1) << "one arming, one blast";
    EXPECT_TRUE(Invariants());
}

TEST_F(BoosterTest, VibrationDoublesAtTheTopOfTheBlitzStack) {
    Build(eGameMode::Blitz, PaintedPicture(6, 6, {}));
    gm->BlitzHapticEnter(10);
    EXPECT_EQ(haptic->LastMs(), 10);
    blitz->_stackIdx = 9;
    gm->BlitzHapticEnter(10);
    EXPECT_EQ(haptic->LastMs(), 20);
    blitz->_stackIdx = 8;
    gm->BlitzHapticEnter(10);
    EXPECT_EQ(haptic->LastMs(), 10);
}

} // namespace
