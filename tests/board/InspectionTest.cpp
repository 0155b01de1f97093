// The still board: the move search with its hint and Endless count, the hint
// pulse, the re-deal of a board without moves, and the board check.
#include "board/BoardFixture.hpp"

#include <algorithm>
#include <set>

namespace {

// std::set needs a strict ordering, so positions sort by column and then by row. Two positions
// count as the same key only when both coordinates match.
struct CellOrder {
    bool operator()(const Position& a, const Position& b) const { return a.x != b.x ? a.x < b.x : a.y < b.y; }
};
using Cells = std::set<Position, CellOrder>;

class InspectionTest : public BoardFixture {
protected:
    // Going through a set drops order and repeats, so these comparisons check only which cells the
    // hint covers. Tests that care about order index hintCombine directly.
    Cells HintCells() const {
        Cells out;
        for (const Block* b : gm->hintCombine)
            out.insert(b->Pos);
        return out;
    }
};

TEST_F(InspectionTest, HintHoldsTheMovingNeighbourAndItsLineButNotTheCell) {
    // Red above (2,2) would line up with the reds left of it.
    Build(eGameMode::Blitz, PaintedPicture(8, 8, {{2, 3, "R"}, {1, 2, "R"}, {0, 2, "R"}}));
    EXPECT_TRUE(gm->FindPossibleMatch());
    // Positions are read before any move is made, so the red that would drop into (2,2) still
    // appears at (2,3), and the filler block at (2,2) is absent.
    EXPECT_EQ(HintCells(), (Cells{{2, 3}, {1, 2}, {0, 2}}));
    EXPECT_EQ(gm->_matchCnt, 0) << "Blitz stops at the first move and counts nothing";
}

TEST_F(InspectionTest, ArmsCountTogetherWithoutALineOfThree) {
    // (3,4) and (3,5) red above (3,3), one red left of (3,3): moving (3,4) down
    // lines nothing up, yet the search counts it.
    Build(eGameMode::Endless, PaintedPicture(6, 8, {{3, 4, "R"}, {3, 5, "R"}, {2, 3, "R"}}));
    // Reds around (3,3) are added up across directions: two above and one to the left make three,
    // and all three enter the hint.
    EXPECT_TRUE(gm->FindPossibleMatch());
    EXPECT_EQ(HintCells(), (Cells{{3, 4}, {3, 5}, {2, 3}}));
}

TEST_F(InspectionTest, EndlessCountsEveryCellWithAMoveAndShowsIt) {
    Build(eGameMode::Endless, PaintedPicture(6, 8, {}));
    EXPECT_FALSE(gm->FindPossibleMatch()) << "the plain filler has no move";
    EXPECT_EQ(gm->_matchCnt, 0);

    // Two moves: (2,0) between reds, and (3,6) below two blues.
    Repaint(
        PaintedPicture(6, 8, {{0, 0, "R"}, {1, 0, "R"}, {3, 0, "R"}, {3, 7, "B"}, {2, 6, "B"}, {4, 6, "B"}}));
    // Emptied by hand so that the blocks compared below can only come from the next search.
    gm->hintCombine.clear();
    EXPECT_TRUE(gm->FindPossibleMatch());
    // The count is per target cell: (2,0) has reds at (0,0), (1,0) and (3,0), and (3,6) has blues
    // at (3,7), (2,6) and (4,6), which gives 2.
    EXPECT_EQ(gm->_matchCnt, 2);
    // No frame is stepped after the search, so the label has to be up to date when the call
    // returns.
    EXPECT_EQ(hud->endless->_matchCntTxt->text->text, "2");
    EXPECT_EQ(HintCells(), (Cells{{1, 0}, {0, 0}, {3, 0}})) << "the first move found is the hint";

    // Items are not looked at once a colour move exists.
    Repaint(PaintedPicture(
        6, 8, {{0, 0, "R"}, {1, 0, "R"}, {3, 0, "R"}, {4, 4, "**"}, {2, 4, "Y|"}, {2, 5, "P-"}}));
    gm->hintCombine.clear();
    EXPECT_TRUE(gm->FindPossibleMatch());
    // The previous search left 2 here, so a result of 1 also shows that counting starts afresh
    // instead of adding up.
    EXPECT_EQ(gm->_matchCnt, 1);
}

TEST_F(InspectionTest, BlitzFindsItemMovesWhenNoColourMoveIsLeft) {
    // Two touching liners painted in the filler's own colours.
    Build(eGameMode::Blitz, PaintedPicture(8, 8, {{2, 2, "P|"}, {3, 2, "O-"}}));
    EXPECT_TRUE(gm->FindPossibleMatch());
    ASSERT_EQ(gm->hintCombine.size(), 2u);
    EXPECT_EQ(gm->hintCombine[0], At(2, 2));
    EXPECT_EQ(gm->hintCombine[1], At(3, 2));

    Repaint(PaintedPicture(8, 8, {{5, 5, "**"}}));
    gm->hintCombine.clear();
    EXPECT_TRUE(gm->FindPossibleMatch());
    // A colour remover is a move by itself, so the hint holds one block, whereas liners need a
    // touching pair.
    ASSERT_EQ(gm->hintCombine.size(), 1u);
    EXPECT_EQ(gm->hintCombine[0], At(5, 5));

    Repaint(PaintedPicture(8, 8, {{2, 2, "P|"}}));
    gm->hintCombine.clear();
    EXPECT_FALSE(gm->FindPossibleMatch()) << "a lone liner is no move";
}

TEST_F(InspectionTest, HintPulsesAfterTwoIdleSecondsAndStopsBackAtFullSize) {
    Build(eGameMode::Blitz, PaintedPicture(8, 8, {{2, 3, "R"}, {1, 2, "R"}, {0, 2, "R"}}));
    gm->FindMatchSystem();
    EXPECT_FLOAT_EQ(gm->_hintTimer, 2.0f);
    // At 60 frames a second, 100 frames are about 1.67 s, still short of the 2 s timer. The 30
    // more allowed below reach about 2.17 s.
    Step(100);
    EXPECT_FALSE(gm->_showingHint);
    ASSERT_TRUE(RunUntil([this] { return gm->_showingHint; }, 30));
    Step(10);
    Block* b = gm->hintCombine.front();
    EXPECT_GT(b->node->localScale.x, 1.05f);
    EXPECT_LE(b->node->localScale.x, 1.2f + 1e-4f);
    EXPECT_TRUE(b->_hintDirector.IsRunning());
    const float before = b->node->localScale.x;
    gm->ShowHint(true); // already pulsing: keeps its phase
    Step();
    EXPECT_NEAR(b->node->localScale.x, before, 0.1f);

    gm->ShowHint(false);
    EXPECT_FLOAT_EQ(gm->_hintTimer, 2.0f);
    // Scale and director are checked before another frame runs, so stopping must restore them
    // within the call itself.
    for (const Block* h : gm->hintCombine) {
        EXPECT_EQ(h->node->localScale, gt::Vector3::One());
        EXPECT_FALSE(h->_hintDirector.IsRunning());
    }
    // A few more frames would expose a leftover pulse still writing the scale.
    Step(5);
    EXPECT_EQ(b->node->localScale, gt::Vector3::One());
}

TEST_F(InspectionTest, BlitzWithoutMovesRedealsPlainBlocksAroundItemsAndPlaysOn) {
    // The re-deal is random, so several seeds are tried and the trace names the one that fails.
    for (std::uint64_t seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(seed);
        // Items painted in the filler's own colours, so the board has no move.
        Build(eGameMode::Blitz, PaintedPicture(8, 8, {{3, 3, "Y|"}, {6, 3, "Y+"}, {3, 6, "Y-"}}));
        // Seeding follows Build so that random draws made while building cannot shift the re-deal.
        gt::Random::Seed(seed);
        const std::string before = Picture();
        // Notices may already be waiting, so the test compares against this number instead of
        // expecting exactly one.
        const int notices = hud->PendingAnnouncements();
        gm->FindMatchSystem();
        EXPECT_EQ(gm->_state, eState::NoMatch);
        EXPECT_EQ(hud->PendingAnnouncements(), notices + 1) << "the no-match notice";
        EXPECT_NE(Picture(), before);
        // A run of three would be a ready-made match, so two is the longest the re-deal may leave.
        EXPECT_LE(LongestRun(), 2) << Picture();
        EXPECT_EQ(At(3, 3)->_item, eItem::Liner_Col);
        EXPECT_EQ(At(3, 3)->_color, eColor::Yellow);
        EXPECT_EQ(At(6, 3)->_item, eItem::Package);
        ASSERT_TRUE(RunUntilIdle(600));
        EXPECT_EQ(gm->_state, eState::Idle);
        EXPECT_TRUE(gm->FindPossibleMatch());
        Step(30);
        EXPECT_TRUE(Invariants());
    }
}

TEST_F(InspectionTest, EndlessWithoutMovesJustWaitsInNoMatch) {
    Build(eGameMode::Endless, PaintedPicture(6, 8, {}));
    const std::string before = Picture();
    gm->FindMatchSystem();
    EXPECT_EQ(gm->_state, eState::NoMatch);
    // A second's worth of frames gives a delayed re-deal time to show itself, which the state and
    // picture checks would catch.
    Step(60);
    EXPECT_EQ(gm->_state, eState::NoMatch);
    EXPECT_EQ(Picture(), before);
    EXPECT_EQ(hud->endless->_matchCntTxt->text->text, "0");
}

TEST_F(InspectionTest, StillBoardCheckReportsNoMatchAfterOneFrameAndPraisesACombo) {
    Build(eGameMode::Endless, PaintedPicture(6, 8, {}));
    // Puts a row in the state a fall leaves behind, so the Idle check at the end proves that the
    // board check resets it.
    for (int x = 0; x < 6; ++x)
        At(x, 3)->state = eBlockState::Move;
    data->SetCombo(3);
    // Counting the calls, not just storing the result, catches a callback that runs twice or too
    // early.
    int reports = 0;
    bool result = false;
    gm->Run(gm->AllInspectNoMatch([&](bool noMatch) {
        ++reports;
        result = noMatch;
    }));
    EXPECT_EQ(reports, 0);
    Step();
    EXPECT_EQ(reports, 1);
    EXPECT_TRUE(result);
    EXPECT_TRUE(hud->Praise().node->ActiveSelf()) << "a turn of three combos is praised";
    for (int x = 0; x < 6; ++x)
        EXPECT_EQ(At(x, 3)->state, eBlockState::Idle);
}

TEST_F(InspectionTest, BoardCheckResolvesEveryLineAtOnceAndCountsEachGroup) {
    Build(
        eGameMode::Endless,
        PaintedPicture(6, 8, {{0, 0, "R"}, {1, 0, "R"}, {2, 0, "R"}, {5, 5, "G"}, {5, 6, "G"}, {5, 7, "G"}}));
    // Starts as true, the opposite of what is expected, so a callback that never runs fails the
    // test.
    bool result = true;
    gm->Run(gm->AllInspectNoMatch([&](bool noMatch) { result = noMatch; }));
    Step();
    EXPECT_FALSE(result);
    // The red row and the green column are separate groups, and each adds one to the combo.
    EXPECT_EQ(data->Combo(), 2);
    // Plain blocks leave their cells as they are removed, so after a single frame both lines are
    // already empty and nothing has refilled them.
    for (int x = 0; x < 3; ++x)
        EXPECT_EQ(At(x, 0), nullptr);
    for (int y = 5; y < 8; ++y)
        EXPECT_EQ(At(5, y), nullptr);
}

} // namespace
