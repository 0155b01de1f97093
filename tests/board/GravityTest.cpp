// Gravity and refill: the order in which a column closes its gaps and drops in
// fresh blocks, how long a fall takes, the drop sounds, and a chain reaction
// through the whole turn with its combos and committed score.
#include "board/BoardFixture.hpp"
#include "presentation/sound/SoundBridge.hpp"

#include <algorithm>
#include <map>

namespace {

class GravityTest : public BoardFixture {
protected:
    void RemovePlain(int x, int y) {
        gm->Run(At(x, y)->Remove(At(x, y)->_color, [] {}));
    }
};

TEST_F(GravityTest, OneGapAtTheBottomPullsTheColumnDownBottomFirstThenDropsAFreshBlock) {
    Build(eGameMode::Endless, PaintedPicture(6, 8, {}));
    std::vector<Block*> column;
    for (int y = 0; y < 8; ++y)
        column.push_back(At(2, y));
    SpawnPos* spawn = gm->spawnPos[2];
    Block* oldestReserve = spawn->spawnQueue.At(0);
    RemovePlain(2, 0);
    ASSERT_EQ(spawn->spawnQueue.Count(), 9);
    EXPECT_EQ(spawn->spawnQueue.At(8), column[0]) << "a removed block joins the back of its column's queue";

    // The frame each block leaves its cell.
    std::map<Block*, std::uint64_t> left;
    const gt::SeqHandle line = gm->Run(gm->FallingOneLine(2));
    ASSERT_TRUE(RunUntil(
        [&] {
            for (int y = 1; y < 8; ++y)
                if (!left.count(column[static_cast<std::size_t>(y)]) &&
                    At(2, y) != column[static_cast<std::size_t>(y)])
                    left[column[static_cast<std::size_t>(y)]] = backend->FrameIndex();
            return line.IsDone();
        },
        120));
    for (int y = 2; y < 8; ++y)
        EXPECT_GT(left[column[static_cast<std::size_t>(y)]], left[column[static_cast<std::size_t>(y - 1)]])
            << y;
    for (int y = 0; y < 7; ++y)
        EXPECT_EQ(At(2, y), column[static_cast<std::size_t>(y + 1)]) << y;
    EXPECT_EQ(At(2, 7), oldestReserve) << "the oldest reserve block drops in";
    EXPECT_EQ(oldestReserve->Pos, Position(2, 7));
    EXPECT_FALSE(oldestReserve->CheckRemove());
    EXPECT_EQ(spawn->QueueCnt, 8);
    EXPECT_EQ(spawn->spawnQueue.Count(), 8);
    Step(30);
    EXPECT_TRUE(Invariants());
}

TEST_F(GravityTest, AnEmptiedColumnRefillsBottomFirstOneBlockPerSpawnDelay) {
    Build(eGameMode::Blitz, PaintedPicture(8, 8, {}));
    for (int y = 0; y < 8; ++y)
        RemovePlain(3, y);
    const double start = gt::Frame::Time();
    std::vector<double> filled(8, -1);
    const gt::SeqHandle line = gm->Run(gm->FallingOneLine(3));
    ASSERT_TRUE(RunUntil(
        [&] {
            for (int y = 0; y < 8; ++y)
                if (filled[static_cast<std::size_t>(y)] < 0 && At(3, y))
                    filled[static_cast<std::size_t>(y)] = gt::Frame::Time() - start;
            return line.IsDone();
        },
        600));
    const double frame = 1.0 / 60.0;
    // Cell y's block leaves the spawn point after (y + 1) spawn delays and falls
    // 8 - y cells at 0.06 s a cell, at most 0.35 s: the bottom one is clamped.
    for (int y = 0; y < 8; ++y) {
        const double fall = std::clamp((8 - y) * bmc->timerMin, bmc->timerMin, bmc->timerMax);
        const double expected = (y + 1) * bmc->spawnDelayTime + fall;
        EXPECT_NEAR(filled[static_cast<std::size_t>(y)], expected, 2.5 * frame) << "row " << y;
    }
    EXPECT_NEAR(filled[0], 0.5 + 0.35, 2.5 * frame);
}

TEST_F(GravityTest, FallTakesTimerMinPerCellClampedToTimerMaxAndEndsOnItsCell) {
    Build(eGameMode::Endless, PaintedPicture(6, 8, {}));
    struct Case {
        float cells;
        float seconds;
    };
    Step(); // a fall started inside a frame sees that frame's duration first
    for (const Case c : {Case{1, 0.06f}, Case{3, 0.18f}, Case{8, 0.35f}}) {
        Block* b = At(0, 0);
        b->SetWorldPosition({0, c.cells, 0});
        bool arrived = false;
        const double start = gt::Frame::Time();
        double at = 0;
        const gt::SeqHandle fall = gm->Run(b->Fall({0, 0, 0}, 0, 0, [&](int, int) {
            arrived = true;
            at = gt::Frame::Time() - start;
        }));
        EXPECT_FLOAT_EQ(b->node->localScale.y, 1.2f) << "stretched while it falls";
        ASSERT_TRUE(RunUntil([&] { return fall.IsDone(); }, 120));
        EXPECT_TRUE(arrived);
        EXPECT_NEAR(at, c.seconds, 1.0 / 60.0 + 1e-6) << c.cells << " cells";
        EXPECT_EQ(b->WorldPosition(), gt::Vector3(0, 0, 0));
        EXPECT_EQ(b->node->localScale, gt::Vector3::One());
        EXPECT_EQ(b->state, eBlockState::Move) << "the board check returns it to Idle";
    }
}

TEST_F(GravityTest, DropSoundsAlternateAfterTheFirstPass) {
    Build(eGameMode::Endless, PaintedPicture(6, 8, {}));
    for (int pass = 0; pass < 4; ++pass)
        gm->PlayDropSound(pass);
    EXPECT_EQ(sounds, (std::vector<eSoundName>{eSoundName::Drop, eSoundName::Drop4, eSoundName::Drop3,
                                               eSoundName::Drop4}));
}

TEST_F(GravityTest, AFullBoardStillPlaysAPassWaitsAndChecksOnce) {
    Build(eGameMode::Blitz, PaintedPicture(8, 8, {{0, 2, "R"}, {1, 2, "R"}, {2, 3, "R"}}));
    const double start = gt::Frame::Time();
    gm->Run(gm->Falling());
    EXPECT_EQ(gm->_state, eState::Falling);
    ASSERT_TRUE(RunUntilIdle(120));
    EXPECT_GE(gt::Frame::Time() - start, bmc->falledAllInspDelayTime);
    EXPECT_LT(gt::Frame::Time() - start, bmc->falledAllInspDelayTime + 0.1);
    EXPECT_EQ(sounds, std::vector<eSoundName>{eSoundName::Drop});
    EXPECT_TRUE(blitz->_isEnter) << "the settled board lets the blitz clock run again";
    EXPECT_FALSE(gm->hintCombine.empty()) << "the move search ran";
}

TEST_F(GravityTest, ChainReactionCountsCombosAndCommitsTheScoreAtTheEnd) {
    // Dragging the red at (1,2) left makes a column of red at x = 0; the green
    // at (0,3) then falls to (0,0) beside the greens at (1,0), (2,0).
    Build(
        eGameMode::Endless,
        PaintedPicture(6, 8, {{0, 0, "R"}, {0, 1, "R"}, {1, 2, "R"}, {0, 3, "G"}, {1, 0, "G"}, {2, 0, "G"}}));
    int maxCombo = 0;
    int passes = 0;
    beforeFrame = [&] { maxCombo = std::max(maxCombo, data->Combo()); };
    SetSfxProbe([&](eSoundName n) {
        sounds.push_back(n);
        if (n == eSoundName::Drop || n == eSoundName::Drop3 || n == eSoundName::Drop4) ++passes;
    });
    Drag({1, 2}, {0, 2});
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_GE(maxCombo, 2);
    EXPECT_GE(passes, 2);
    // 310 for the swap's column, 620 for the chain's row with one combo, and
    // whatever the random refill lined up after that.
    EXPECT_GE(data->Score(), 930);
    EXPECT_EQ(data->Combo(), 0);
    EXPECT_EQ(gm->_scoreTemp, 0);
    EXPECT_EQ(data->MoveCount(), 1);
    for (int x = 0; x < 6; ++x)
        for (int y = 0; y < 8; ++y)
            EXPECT_EQ(At(x, y)->state, eBlockState::Idle);
    Step(30);
    EXPECT_TRUE(Invariants());
}

} // namespace
