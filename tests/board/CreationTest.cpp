// Dealing a board: the size and colours of each mode, no line of three, the
// reserve blocks waiting above each column, the tiles' checkerboard, and the
// re-draw of a colour that avoids a list.
#include "board/BoardFixture.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <set>

namespace {

// Deals boards and inspects what the deal leaves behind, without stepping any frames. Tests of a
// mode's real size go through gm->GameStart, while those about a single block use Build with a
// small painted picture. Both fill the same grid, block list and spawn queues on gm, which the
// tests read directly. Where a draw is random, the check is repeated over many seeds or draws.
class CreationTest : public BoardFixture {};

// blocks counts the reserve as well as the board, so it is twice w x h: 8 x 8 x 2 = 128 for Blitz
// and 6 x 8 x 2 = 96 for Endless.
struct ModeCase {
    eGameMode mode;
    int w, h, colours, blocks;
};

class CreationByMode : public CreationTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(CreationByMode, DealsTheModesBoardWithoutLinesAndWithAMove) {
    const ModeCase c = GetParam();
    std::set<eColor> seen;
    for (std::uint64_t seed = 1; seed <= 30; ++seed) {
        // Seeding before the deal lets a failure be replayed from the seed in its message.
        gt::Random::Seed(seed);
        gm->GameStart(c.mode);
        // A wrong size has to stop the test here, because the loops below index the grid by c.w
        // and c.h.
        ASSERT_EQ(gm->mapSizeX, c.w);
        ASSERT_EQ(gm->mapSizeY, c.h);
        EXPECT_EQ(static_cast<int>(gm->_allBlock.size()), c.blocks);
        EXPECT_EQ(static_cast<int>(gm->_allTile.size()), c.w * c.h);
        EXPECT_EQ(static_cast<int>(gm->_allSpawnPos.size()), c.w);
        EXPECT_LE(LongestRun(), 2) << "seed " << seed << "\n" << Picture();
        EXPECT_TRUE(gm->FindPossibleMatch()) << "seed " << seed;
        for (int x = 0; x < c.w; ++x)
            for (int y = 0; y < c.h; ++y)
                seen.insert(At(x, y)->_color);
        EXPECT_TRUE(Invariants());
    }
    // Colours are gathered over all thirty deals, since a single board may miss one. The set is
    // ordered by value, so its two ends are the lowest and highest colour dealt; for Blitz that
    // means six values ending at 5.
    EXPECT_EQ(static_cast<int>(seen.size()), c.colours);
    EXPECT_EQ(*seen.begin(), eColor::Red);
    EXPECT_EQ(*seen.rbegin(), static_cast<eColor>(c.colours - 1));
}

INSTANTIATE_TEST_SUITE_P(Modes, CreationByMode,
                         ::testing::Values(ModeCase{eGameMode::Blitz, 8, 8, 6, 128},
                                           ModeCase{eGameMode::Endless, 6, 8, 7, 96}),
                         [](const auto& info) {
                             // gtest needs a distinct suffix for each case, so a third mode would
                             // need its own name here.
                             return info.param.mode == eGameMode::Blitz ? "Blitz" : "Endless";
                         });

TEST_F(CreationTest, ReserveBlocksWaitHiddenAboveTheirColumn) {
    gm->GameStart(eGameMode::Endless);
    for (int x = 0; x < gm->mapSizeX; ++x) {
        const SpawnPos* s = gm->spawnPos[static_cast<std::size_t>(x)];
        EXPECT_EQ(s->posIdx_x, x);
        // One row above the top: with 8 rows numbered 0 to 7, the spawn point is at 8.
        EXPECT_EQ(s->posIdx_y, gm->mapSizeY);
        EXPECT_EQ(s->type, -1);
        ASSERT_EQ(s->spawnQueue.Count(), gm->mapSizeY);
        for (int i = 0; i < s->spawnQueue.Count(); ++i) {
            const Block* b = s->spawnQueue.At(i);
            EXPECT_TRUE(b->CheckRemove());
            EXPECT_FALSE(b->_sprRenderer->ActiveSelf());
            // A column's reserve blocks all share this one position, so only their place in the
            // queue tells them apart.
            EXPECT_EQ(b->Pos, Position(x, gm->mapSizeY));
            EXPECT_EQ(b->WorldPosition(),
                      gt::Vector3(static_cast<float>(x), static_cast<float>(gm->mapSizeY), 0));
            EXPECT_GE(ToInt(b->_color), 0);
        }
    }
    // The list runs board (0,0), reserve of column 0, board (0,1), ...
    EXPECT_EQ(gm->_allBlock[0].get(), At(0, 0));
    EXPECT_TRUE(gm->_allBlock[1]->CheckRemove());
    EXPECT_EQ(gm->_allBlock[2].get(), At(0, 1));
    EXPECT_FALSE(At(0, 0)->CheckRemove());
}

TEST_F(CreationTest, TilesFormACheckerboard) {
    gm->GameStart(eGameMode::Blitz);
    // The sprite follows the parity of x + y: (1, 1) gives 2, even, so border_00; (7, 6) gives 13,
    // odd, so border_01. A missing sprite yields "(none)", which fails the comparison instead of
    // dereferencing null.
    const auto spriteOf = [this](int x, int y) {
        const Tile* t = gm->mapTiles(x, y);
        EXPECT_EQ(t->type, 1);
        return t->_spr->sprite->sprite ? t->_spr->sprite->sprite->name : std::string("(none)");
    };
    EXPECT_EQ(spriteOf(0, 0), "border_00");
    EXPECT_EQ(spriteOf(1, 0), "border_01");
    EXPECT_EQ(spriteOf(1, 1), "border_00");
    EXPECT_EQ(spriteOf(7, 6), "border_01");
}

TEST_F(CreationTest, AnotherModeRebuildsTheGridAtItsSize) {
    gm->GameStart(eGameMode::Blitz);
    EXPECT_EQ(gm->_allBlock.size(), 128u);
    gm->GameExit();
    EXPECT_TRUE(gm->_allBlock.empty());
    EXPECT_TRUE(gm->_allTile.empty());
    EXPECT_TRUE(gm->_allSpawnPos.empty());
    gm->GameStart(eGameMode::Endless);
    EXPECT_EQ(gm->_allBlock.size(), 96u);
    // Only the width is compared because both modes are 8 rows high; Invariants() checks both
    // dimensions.
    EXPECT_EQ(gm->currMap.SizeX(), 6);
    EXPECT_TRUE(Invariants());
}

TEST_F(CreationTest, ChangeExceptColorAvoidsTheListAndLeavesAnEmptyListAlone) {
    Build(eGameMode::Blitz, PaintedPicture(3, 3, {{1, 1, "R|"}}));
    Block* b = At(1, 1);
    // A state other than Idle makes a reset visible, as a real change of colour sets the block to
    // Idle.
    b->state = eBlockState::Move;
    ColorList empty;
    b->ChangeExceptColor(empty);
    EXPECT_EQ(b->_color, eColor::Red);
    EXPECT_EQ(b->state, eBlockState::Move) << "nothing at all happens for an empty list";

    // One draw could miss the listed colours by luck, so it is repeated.
    for (int i = 0; i < 50; ++i) {
        ColorList list;
        list.Add(eColor::Red);
        list.Add(eColor::Yellow);
        list.Add(eColor::Green);
        list.Add(eColor::Purple);
        b->ChangeExceptColor(list);
        // Six colours in Blitz: Black is never dealt, so Blue and Orange remain.
        EXPECT_TRUE(b->_color == eColor::Blue || b->_color == eColor::Orange) << ToInt(b->_color);
        EXPECT_EQ(b->state, eBlockState::Idle);
        EXPECT_EQ(b->_item, eItem::Liner_Col);
        // The item stays while the sprite follows the new colour, its number padded to two digits:
        // colour 4 gives item_04_Liner_Col.
        EXPECT_EQ(b->_sprRenderer->sprite->sprite->name,
                  fmt::format("item_{:02}_Liner_Col", ToInt(b->_color)));
    }
}

TEST_F(CreationTest, InitMakesAFreshPlainBlockAndRemoveMapBlockOnlyEmptiesTheCell) {
    Build(eGameMode::Endless, PaintedPicture(3, 3, {{0, 0, "R+"}}));
    Block* b = At(0, 0);
    // Together with the package mark and the hiding below, this gives Init something stale to
    // clear.
    b->matchFound_Row = 3;
    b->SetActive(false);
    b->Init(2, 1);
    EXPECT_EQ(b->_item, eItem::None);
    EXPECT_FALSE(b->_packageImg->ActiveSelf());
    EXPECT_FALSE(b->CheckRemove());
    // Only the block's own record moves to (2, 1); the grid still holds it at (0, 0), which is why
    // the removal below uses that cell.
    EXPECT_EQ(b->Pos, Position(2, 1));
    EXPECT_EQ(b->matchFound_Row, 0);
    EXPECT_EQ(b->state, eBlockState::Idle);
    EXPECT_EQ(b->WorldPosition(), gt::Vector3(0, 0, 0)) << "Init does not move the block";

    gm->RemoveMapBlock(0, 0);
    EXPECT_EQ(At(0, 0), nullptr);
    // Emptying an already empty cell must be harmless.
    gm->RemoveMapBlock(0, 0);
    EXPECT_EQ(At(0, 0), nullptr);
    EXPECT_FALSE(b->CheckRemove()) << "the block itself is not touched";
}

} // namespace
