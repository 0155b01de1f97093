// The swap turn through the real pointer path: which direction a drag picks,
// the one-cell threshold, the slide back of a swap that lines up nothing, the
// counters of a swap that matches, item swaps, and when a press is refused.
#include "board/BoardFixture.hpp"
#include "presentation/sound/SoundBridge.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

class TurnTest : public BoardFixture {
protected:
    void SetUp() override {
        BoardFixture::SetUp();
        SetSfxProbe([this](eSoundName n) { sounds.push_back({n, backend->FrameIndex()}); });
    }
    void TearDown() override {
        SetSfxProbe({});
        BoardFixture::TearDown();
    }
    int Count(eSoundName n) const {
        return static_cast<int>(
            std::count_if(sounds.begin(), sounds.end(), [n](const auto& s) { return s.first == n; }));
    }
    std::vector<Block*> Snapshot() const {
        std::vector<Block*> out;
        for (int x = 0; x < gm->mapSizeX; ++x)
            for (int y = 0; y < gm->mapSizeY; ++y)
                out.push_back(At(x, y));
        return out;
    }
    // Drags from the centre of `cell` 1.5 cells along `degrees` (the pointer's
    // own direction, counter-clockwise from the right).
    void DragAlong(Position cell, float degrees) {
        const float r = degrees * std::numbers::pi_v<float> / 180.0f;
        const gt::Vector3 a = CellWorld(cell);
        DragWorld(a, a + gt::Vector3(std::cos(r), std::sin(r), 0) * 1.5f);
    }

    std::vector<std::pair<eSoundName, std::uint64_t>> sounds;
};

struct DirectionCase {
    float degrees;      // where the pointer moves
    Position swappedTo; // the neighbour of (3,3) the block trades with; (3,3) for none
};

class DragDirection : public TurnTest, public ::testing::WithParamInterface<DirectionCase> {};

TEST_P(DragDirection, PicksTheNeighbourInTheDragsSector) {
    const DirectionCase c = GetParam();
    Build(eGameMode::Endless, PaintedPicture(7, 7, {}));
    Block* pressed = At(3, 3);
    Block* other = At(c.swappedTo.x, c.swappedTo.y);
    DragAlong({3, 3}, c.degrees);
    if (c.swappedTo == Position(3, 3)) {
        EXPECT_EQ(gm->_state, eState::Idle);
        EXPECT_EQ(gm->_currSelectBlock, nullptr);
        EXPECT_FALSE(pressed->_isSelect);
        EXPECT_TRUE(sounds.empty());
        return;
    }
    EXPECT_EQ(gm->_state, eState::Inspect);
    // Once the slide has arrived the two blocks have traded cells.
    ASSERT_TRUE(RunUntil([&] { return At(c.swappedTo.x, c.swappedTo.y) == pressed; }, 30));
    EXPECT_EQ(At(3, 3), other);
    EXPECT_EQ(pressed->Pos, c.swappedTo);
    EXPECT_EQ(other->Pos, Position(3, 3));
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_EQ(At(3, 3), pressed) << "nothing lined up, so it slid back";
}

INSTANTIATE_TEST_SUITE_P(
    Sectors, DragDirection,
    ::testing::Values(DirectionCase{0, {4, 3}}, DirectionCase{29, {4, 3}}, DirectionCase{31, {3, 3}},
                      DirectionCase{45, {3, 3}}, DirectionCase{59, {3, 3}}, DirectionCase{61, {3, 4}},
                      DirectionCase{90, {3, 4}}, DirectionCase{119, {3, 4}}, DirectionCase{121, {3, 3}},
                      DirectionCase{151, {2, 3}}, DirectionCase{180, {2, 3}}, DirectionCase{209, {2, 3}},
                      DirectionCase{211, {3, 3}}, DirectionCase{241, {3, 2}}, DirectionCase{270, {3, 2}},
                      DirectionCase{299, {3, 2}}, DirectionCase{301, {3, 3}}, DirectionCase{331, {4, 3}}),
    [](const auto& info) { return "Deg" + std::to_string(static_cast<int>(info.param.degrees)); });

TEST_F(TurnTest, DragOfExactlyOneCellWaitsAndOneJustPastItSwapsWhileHeld) {
    // Eight columns: 80 pixels a cell on this screen, so one cell is exactly 1.0 again in the world.
    Build(eGameMode::Endless, PaintedPicture(8, 6, {}));
    Block* pressed = At(2, 2);
    PressAndMove(CellWorld({2, 2}), CellWorld({3, 2}), 2);
    Step(5);
    EXPECT_EQ(gm->_state, eState::Moving);
    EXPECT_EQ(gm->_currSelectBlock, pressed);
    MovePointer(CellWorld({2, 2}) + gt::Vector3(1.02f, 0, 0));
    EXPECT_EQ(gm->_state, eState::Inspect) << "the swap starts in the first frame past one cell";
    EXPECT_TRUE(gt::Input::PointerHeld());
    Release(CellWorld({3, 2}));
    ASSERT_TRUE(RunUntilIdle());
}

TEST_F(TurnTest, QuickDragKeepsThePointOfThePressItself) {
    // The press and most of the drag arrive within one frame: the press point is
    // where the pointer went down, not where it was when the frame ran.
    Build(eGameMode::Endless, PaintedPicture(6, 6, {{0, 2, "R"}, {1, 2, "R"}, {3, 2, "R"}}));
    Block* pressed = At(2, 2);
    Block* red = At(3, 2);
    gt::InputScript script;
    const std::uint64_t f = backend->FrameIndex();
    script.Press(f, ScreenOf(CellWorld({3, 2})));
    script.Move(f, ScreenOf(CellWorld({3, 2}) + gt::Vector3(-0.8f, 0, 0)));
    script.Move(f + 1, ScreenOf(CellWorld({3, 2}) + gt::Vector3(-1.2f, 0, 0)));
    script.Release(f + 2, ScreenOf(CellWorld({3, 2}) + gt::Vector3(-1.2f, 0, 0)));
    backend->SetScript(std::move(script));
    Step(3);
    EXPECT_EQ(gm->_state, eState::Inspect) << "a drag of a cell and a bit is a swap";
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_EQ(data->MoveCount(), 1);
    EXPECT_NE(At(2, 2), pressed) << "the red block was the one pressed and it moved left";
    (void)red;
}

TEST_F(TurnTest, ReleaseBeforeTheThresholdAPressOffTheBlocksAndADragOffTheBoardMakeNoTurn) {
    Build(eGameMode::Endless, PaintedPicture(6, 6, {}));
    const std::string before = Picture();
    const std::vector<Block*> cells = Snapshot();

    PressAndMove(CellWorld({1, 1}), CellWorld({1, 1}) + gt::Vector3(0.6f, 0, 0), 2);
    EXPECT_EQ(gm->_state, eState::Moving);
    Release(CellWorld({1, 1}) + gt::Vector3(0.6f, 0, 0));
    Step();
    EXPECT_EQ(gm->_state, eState::Idle);
    EXPECT_EQ(gm->_currSelectBlock, nullptr);

    Tap({-3, 2}); // beside the board
    EXPECT_EQ(gm->_state, eState::Idle);
    EXPECT_EQ(gm->_currSelectBlock, nullptr);

    Drag({0, 2}, {-1, 2});
    EXPECT_EQ(gm->_state, eState::Idle);
    Drag({5, 5}, {5, 6});
    EXPECT_EQ(gm->_state, eState::Idle);

    EXPECT_EQ(Snapshot(), cells);
    EXPECT_EQ(Picture(), before);
    EXPECT_TRUE(sounds.empty());
    EXPECT_EQ(data->MoveCount(), 0);
}

TEST_F(TurnTest, SwapThatMatchesNothingBouncesThenSaysSoAndSlidesBack) {
    Build(eGameMode::Blitz, PaintedPicture(6, 6, {}));
    blitz->Enter();
    const std::vector<Block*> cells = Snapshot();
    Block* pressed = At(2, 2);
    Drag({2, 2}, {2, 3});
    ASSERT_TRUE(RunUntil([&] { return At(2, 3) == pressed; }, 30));
    const std::uint64_t arrived = backend->FrameIndex();
    ASSERT_TRUE(RunUntil([&] { return Count(eSoundName::Wrong_match) > 0; }, 60));
    const auto wrong = std::find_if(sounds.begin(), sounds.end(),
                                    [](const auto& s) { return s.first == eSoundName::Wrong_match; });
    // Both bounces last half the bounce curve (0.15 s, 9 frames) before the sound.
    EXPECT_GE(wrong->second - arrived, 8u);
    EXPECT_EQ(At(2, 3), pressed) << "still in the swapped cell when the sound plays";
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_EQ(Snapshot(), cells);
    EXPECT_EQ(pressed->Pos, Position(2, 2));
    EXPECT_EQ(Count(eSoundName::Wrong_match), 1);
    EXPECT_EQ(data->MoveCount(), 0);
    EXPECT_EQ(data->Combo(), 0);
    EXPECT_EQ(blitz->_stackIdx, 0);
    EXPECT_EQ(gm->_scoreTemp, 0);
    Step(30);
    EXPECT_TRUE(Invariants());
}

TEST_F(TurnTest, SwapWhoseSecondGroupMatchesIsAMove) {
    // Dragging (2,2) up brings the red at (2,3) down next to the reds at (0,2), (1,2).
    Build(eGameMode::Endless, PaintedPicture(6, 8, {{0, 2, "R"}, {1, 2, "R"}, {2, 3, "R"}}));
    Drag({2, 2}, {2, 3});
    ASSERT_TRUE(RunUntil([this] { return gm->_state == eState::Falling; }, 60));
    EXPECT_EQ(data->Combo(), 1);
    EXPECT_EQ(data->MoveCount(), 1);
    EXPECT_EQ(gm->_scoreTemp, 310) << "30 block points with no combo yet";
    EXPECT_EQ(Count(eSoundName::Jelly_crash_1), 1);
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_GE(data->Score(), 310);
    EXPECT_EQ(data->Combo(), 0);
    EXPECT_EQ(gm->_scoreTemp, 0);
    Step(30);
    EXPECT_TRUE(Invariants());
}

TEST_F(TurnTest, SwapWhereBothGroupsMatchCountsTwoCombosBeforeTheFall) {
    // Swapping red (2,2) with blue (3,2): the red moves right next to the reds at
    // (4,2), (5,2) and the blue left next to the blues at (0,2), (1,2).
    Build(
        eGameMode::Endless,
        PaintedPicture(6, 8, {{0, 2, "B"}, {1, 2, "B"}, {2, 2, "R"}, {3, 2, "B"}, {4, 2, "R"}, {5, 2, "R"}}));
    Drag({2, 2}, {3, 2});
    ASSERT_TRUE(RunUntil([this] { return gm->_state == eState::Falling; }, 60));
    EXPECT_EQ(data->Combo(), 2);
    EXPECT_EQ(gm->_scoreTemp, 310 + 620) << "the second group scores with one combo";
    for (int x = 0; x < 6; ++x)
        EXPECT_EQ(At(x, 2), nullptr) << x;
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_EQ(data->MoveCount(), 1);
    Step(30);
    EXPECT_TRUE(Invariants());
}

TEST_F(TurnTest, PlainBlockSwappedWithAColourRemoverTakesItsColourEitherWay) {
    for (const bool dragRemover : {false, true}) {
        SCOPED_TRACE(dragRemover ? "remover dragged" : "plain block dragged");
        Build(eGameMode::Blitz, PaintedPicture(6, 6, {{2, 2, "**"}, {3, 2, "G"}, {0, 5, "G"}, {5, 0, "G"}}));
        Block* remover = At(2, 2);
        Block* plain = At(3, 2);
        if (dragRemover)
            Drag({2, 2}, {3, 2});
        else
            Drag({3, 2}, {2, 2});
        ASSERT_TRUE(RunUntil([this] { return gm->_state == eState::Falling; }, 300));
        EXPECT_EQ(data->Combo(), 1);
        EXPECT_EQ(data->MoveCount(), 1);
        EXPECT_TRUE(remover->CheckRemove());
        EXPECT_TRUE(plain->CheckRemove());
        // Every green went, nothing else.
        int empty = 0;
        for (int x = 0; x < 6; ++x)
            for (int y = 0; y < 6; ++y)
                empty += At(x, y) == nullptr;
        EXPECT_EQ(empty, 4);
        EXPECT_EQ(At(0, 5), nullptr);
        EXPECT_EQ(At(5, 0), nullptr);
        ASSERT_TRUE(RunUntilIdle());
        Step(30);
        EXPECT_TRUE(Invariants());
    }
}

TEST_F(TurnTest, TwoItemsSwappedTogetherCompose) {
    Build(eGameMode::Blitz, PaintedPicture(6, 6, {{2, 2, "P-"}, {2, 3, "Y+"}}));
    blitz->Enter();
    Drag({2, 2}, {2, 3});
    ASSERT_TRUE(RunUntil([this] { return gm->_state == eState::Falling; }, 600));
    // Raised once before the items fire; the second raise after them finds the stack paused.
    EXPECT_EQ(blitz->_stackIdx, 1);
    EXPECT_EQ(data->Combo(), 1);
    // The cross of three rows and three columns around (2,3) is empty.
    for (int d = -1; d <= 1; ++d) {
        for (int i = 0; i < 6; ++i) {
            if (2 + d >= 0 && 2 + d < 6) {
                EXPECT_EQ(At(2 + d, i), nullptr) << "column " << 2 + d << " row " << i;
            }
            if (3 + d >= 0 && 3 + d < 6) {
                EXPECT_EQ(At(i, 3 + d), nullptr) << "row " << 3 + d << " column " << i;
            }
        }
    }
    ASSERT_TRUE(RunUntilIdle());
    Step(30);
    EXPECT_TRUE(Invariants());
}

TEST_F(TurnTest, PressIsRefusedWithAPopupOpenOrOutsideIdleButTheHintClockRuns) {
    Build(eGameMode::Endless, PaintedPicture(6, 8, {{0, 2, "R"}, {1, 2, "R"}, {2, 3, "R"}}));
    gm->FindMatchSystem();
    ASSERT_FALSE(gm->hintCombine.empty());

    ui->OpenPopupStk.push_back(nullptr); // any popup will do
    Tap({4, 4});
    EXPECT_EQ(gm->_currSelectBlock, nullptr);
    EXPECT_EQ(gm->_state, eState::Idle);
    // The hint still comes, behind the popup.
    ASSERT_TRUE(RunUntil([this] { return gm->_showingHint; }, 140));
    ui->OpenPopupStk.clear();

    gm->_state = eState::Falling;
    Tap({4, 4});
    EXPECT_EQ(gm->_currSelectBlock, nullptr);
    gm->_state = eState::Idle;

    gm->isGameEnd = true;
    Tap({4, 4});
    EXPECT_EQ(gm->_currSelectBlock, nullptr);
    gm->isGameEnd = false;

    // A press on a block hides the hint and restarts its clock.
    PressAndMove(CellWorld({4, 4}), CellWorld({4, 4}), 1);
    EXPECT_EQ(gm->_currSelectBlock, At(4, 4));
    EXPECT_EQ(gm->_state, eState::Moving);
    EXPECT_FALSE(gm->_showingHint);
    EXPECT_FLOAT_EQ(gm->_hintTimer, 2.0f);
    for (const Block* b : gm->hintCombine)
        EXPECT_EQ(b->node->localScale, gt::Vector3::One());
    Release(CellWorld({4, 4}));
    Step();
    EXPECT_EQ(gm->_state, eState::Idle);
}

} // namespace
