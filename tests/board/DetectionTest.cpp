// Match detection: the per-axis counters a scan writes on the block it starts
// from, and the two-level groups the turn and the board check build.
#include "board/BoardFixture.hpp"

#include <vector>

namespace {

class DetectionTest : public BoardFixture {
protected:
    std::vector<Position> Cells(const BlockSet& set) const {
        std::vector<Position> out;
        for (const Block* b : set)
            out.push_back(b->Pos);
        return out;
    }
};

TEST_F(DetectionTest, RowOfFiveGivesEveryBlockFourOnItsRow) {
    Build(eGameMode::Endless,
          PaintedPicture(6, 6, {{0, 2, "R"}, {1, 2, "R"}, {2, 2, "R"}, {3, 2, "R"}, {4, 2, "R"}}));
    for (int x = 0; x < 5; ++x) {
        BlockSet set;
        gm->CheckMatch(At(x, 2), set);
        EXPECT_EQ(At(x, 2)->matchFound_Row, 4) << x;
        EXPECT_EQ(At(x, 2)->matchFound_Col, 0) << x;
        EXPECT_EQ(set.Count(), 4) << x;
        EXPECT_FALSE(set.Contains(At(x, 2))) << "a scan never adds its own block";
    }
    // From the middle: up, down, left (nearest first), right.
    BlockSet set;
    gm->CheckMatch(At(2, 2), set);
    EXPECT_EQ(Cells(set), (std::vector<Position>{{1, 2}, {0, 2}, {3, 2}, {4, 2}}));
}

TEST_F(DetectionTest, CornerShapeScannedFromTheFarEndIsOneGroup) {
    // A row of three crossing a column of three at (0, 0).
    Build(eGameMode::Blitz,
          PaintedPicture(6, 6, {{0, 0, "R"}, {1, 0, "R"}, {2, 0, "R"}, {0, 1, "R"}, {0, 2, "R"}}));
    Match swapGroup;
    gm->BuildGroup(At(2, 0), swapGroup, GameManager::GroupVariant::SwapTurn);
    EXPECT_EQ(swapGroup.MasterBlock, At(2, 0));
    EXPECT_EQ(Cells(swapGroup.MatchBlockLst), (std::vector<Position>{{1, 0}, {0, 0}, {2, 0}, {0, 1}, {0, 2}}))
        << "the master enters when the first first-level arm walks back through it";
    EXPECT_EQ(At(0, 0)->matchFound_Row, 2);
    EXPECT_EQ(At(0, 0)->matchFound_Col, 2);
    EXPECT_EQ(At(2, 0)->matchFound_Row, 2);

    Match checkGroup;
    gm->BuildGroup(At(2, 0), checkGroup, GameManager::GroupVariant::BoardCheck);
    EXPECT_EQ(Cells(checkGroup.MatchBlockLst),
              (std::vector<Position>{{2, 0}, {1, 0}, {0, 0}, {0, 1}, {0, 2}}))
        << "the board check puts the master first";
}

TEST_F(DetectionTest, PairsJoinAtTheSecondLevelButNoFartherLineIsFollowed) {
    // Master (3,3) in a row with (2,3); (2,3) has a pair above it; (2,4)'s own
    // row neighbour (1,4) is only in line with a second-level block.
    Build(eGameMode::Blitz,
          PaintedPicture(6, 6, {{3, 3, "R"}, {2, 3, "R"}, {2, 4, "R"}, {1, 4, "R"}, {0, 4, "R"}}));
    Match g;
    gm->BuildGroup(At(3, 3), g, GameManager::GroupVariant::BoardCheck);
    EXPECT_EQ(Cells(g.MatchBlockLst), (std::vector<Position>{{3, 3}, {2, 3}, {2, 4}}));
}

TEST_F(DetectionTest, CornerTripleCountsAtMostOnePerAxis) {
    Build(eGameMode::Blitz, PaintedPicture(5, 5, {{1, 1, "G"}, {0, 1, "G"}, {1, 2, "G"}}));
    Match g;
    gm->BuildGroup(At(1, 1), g, GameManager::GroupVariant::BoardCheck);
    EXPECT_EQ(g.MatchBlockLst.Count(), 3);
    for (const Block* b : g.MatchBlockLst) {
        EXPECT_LE(b->matchFound_Row, 1);
        EXPECT_LE(b->matchFound_Col, 1);
    }
}

TEST_F(DetectionTest, EmptyCellEdgesAndColourRemovers) {
    Build(eGameMode::Blitz,
          PaintedPicture(
              5, 5,
              {{0, 0, "B"}, {1, 0, "B"}, {4, 4, "B"}, {4, 3, "B"}, {2, 2, "**"}, {3, 2, "**"}, {2, 3, "B"}}));
    // A block whose cell has been emptied finds nothing.
    Block* gone = At(1, 0);
    gm->currMap(1, 0) = nullptr;
    BlockSet set;
    gm->CheckMatch(gone, set);
    EXPECT_TRUE(set.Empty());
    EXPECT_EQ(gone->matchFound_Row, 0);

    // A scan stops at the edge and never wraps round.
    set.Clear();
    gm->CheckMatch(At(4, 4), set);
    EXPECT_EQ(Cells(set), (std::vector<Position>{{4, 3}}));
    EXPECT_EQ(At(4, 4)->matchFound_Col, 1);

    // Colour removers line up with each other only.
    set.Clear();
    gm->CheckMatch(At(2, 2), set);
    EXPECT_EQ(Cells(set), (std::vector<Position>{{3, 2}}));
    EXPECT_EQ(At(2, 2)->matchFound_Row, 1);
    EXPECT_EQ(At(2, 2)->matchFound_Col, 0);
}

TEST_F(DetectionTest, SecondLevelBlocksKeepCountersFromTheirLastScan) {
    Build(eGameMode::Blitz, PaintedPicture(6, 6, {{2, 2, "R"}, {3, 2, "R"}, {3, 3, "R"}}));
    At(3, 3)->matchFound_Row = 7; // left over from an earlier turn
    Match g;
    gm->BuildGroup(At(2, 2), g, GameManager::GroupVariant::SwapTurn);
    EXPECT_TRUE(g.MatchBlockLst.Contains(At(3, 3)));
    EXPECT_EQ(At(3, 3)->matchFound_Row, 7) << "(3,3) joined only at the second level; nobody scanned from it";
}

} // namespace
