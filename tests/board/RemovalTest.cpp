// Match removal: which blocks of a group burst, which one becomes an item, and
// what the group scores, for every line and area shape, with item making on
// (Blitz) and off (Endless).
#include "board/BoardFixture.hpp"
#include "platform/Frame.hpp"
#include "services/HapticManager.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

// `after` has the board's shape: 'o' a cell as it was, '.' a burst cell, and
// '|', '-', '+', 'M' the item the cell's block now carries.
struct RemovalCase {
    // Also used as the gtest case name, so it must be unique in the table and made of letters and
    // digits, without spaces.
    const char* name;
    eGameMode mode;
    // Rows are listed from the top of the board down, while y counts up from the bottom: in a
    // table of six rows, string 3 is y = 2. Each letter is a block colour, and a mark right after
    // it, as in "R-", is the item that block already carries.
    std::vector<std::string> before;
    // The block the group is built from. The item need not land on it: in the L case the master is
    // (3,1), the far end of the row, yet the package appears on the corner at (1,1).
    Position master;
    GameManager::GroupVariant variant;
    // Needs as many rows and columns as `before`, because the test indexes it by the size of the
    // built board.
    std::vector<std::string> after;
    bool isMatch;
    // Each burst block counts 10, and a block that turns into an item counts 20 for a liner, 30
    // for a package and 40 for a multi-colour. A Blitz row of four is therefore 3 x 10 + 20 = 50,
    // a T of five blocks 4 x 10 + 30 = 70 and a row of five 4 x 10 + 40 = 80. In Endless nothing
    // turns into an item, so a row of four is 4 x 10 = 40.
    int blockPoints;
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of
// RemovalCase. Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const RemovalCase& c, std::ostream* os) {
    *os << c.name;
}

using V = GameManager::GroupVariant;

// The yellow filler touches the reds everywhere but must stay, so each picture also checks that
// the group keeps to one colour. Where two lines cross, the shape decides what goes: a line of
// five takes only itself and leaves the crossing reds standing, while shorter crossing lines burst
// together around a package.
const RemovalCase kCases[] = {
    {"RowOfThree",
     eGameMode::Blitz,
     {"Y Y Y Y Y Y", "Y Y Y Y Y Y", "Y Y Y Y Y Y", "Y R R R Y Y", "Y Y Y Y Y Y", "Y Y Y Y Y Y"},
     {2, 2},
     V::SwapTurn,
     {"o o o o o o", "o o o o o o", "o o o o o o", "o . . . o o", "o o o o o o", "o o o o o o"},
     true,
     30},
    {"ColumnOfThree",
     eGameMode::Blitz,
     {"Y Y Y Y Y Y", "Y Y Y Y Y Y", "Y R Y Y Y Y", "Y R Y Y Y Y", "Y R Y Y Y Y", "Y Y Y Y Y Y"},
     {1, 2},
     V::SwapTurn,
     {"o o o o o o", "o o o o o o", "o . o o o o", "o . o o o o", "o . o o o o", "o o o o o o"},
     true,
     30},
    {"RowOfFourMakesColumnLinerOnSwappedBlock",
     eGameMode::Blitz,
     {"Y Y Y Y Y Y", "Y Y Y Y Y Y", "Y Y Y Y Y Y", "R R R R Y Y", "Y Y Y Y Y Y", "Y Y Y Y Y Y"},
     {1, 2},
     V::SwapTurn,
     {"o o o o o o", "o o o o o o", "o o o o o o", ". | . . o o", "o o o o o o", "o o o o o o"},
     true,
     50},
    {"ColumnOfFourMakesRowLiner",
     eGameMode::Blitz,
     {"Y Y Y Y Y Y", "Y Y Y Y Y Y", "Y Y R Y Y Y", "Y Y R Y Y Y", "Y Y R Y Y Y", "Y Y R Y Y Y"},
     {2, 3},
     V::SwapTurn,
     {"o o o o o o", "o o o o o o", "o o - o o o", "o o . o o o", "o o . o o o", "o o . o o o"},
     true,
     50},
    {"RowOfFiveMakesMultiColor",
     eGameMode::Blitz,
     {"Y Y Y Y Y Y", "Y Y Y Y Y Y", "Y Y Y Y Y Y", "R R R R R Y", "Y Y Y Y Y Y", "Y Y Y Y Y Y"},
     {2, 2},
     V::SwapTurn,
     {"o o o o o o", "o o o o o o", "o o o o o o", ". . M . . o", "o o o o o o", "o o o o o o"},
     true,
     80},
    {"ColumnOfSixMakesMultiColor",
     eGameMode::Blitz,
     {"Y Y Y R Y Y", "Y Y Y R Y Y", "Y Y Y R Y Y", "Y Y Y R Y Y", "Y Y Y R Y Y", "Y Y Y R Y Y"},
     {3, 0},
     V::SwapTurn,
     {"o o o . o o", "o o o . o o", "o o o . o o", "o o o . o o", "o o o . o o", "o o o M o o"},
     true,
     90},
    {"LSwappedAtFarEndPutsPackageOnCorner",
     eGameMode::Blitz,
     {"Y Y Y Y Y Y", "Y Y Y Y Y Y", "Y R Y Y Y Y", "Y R Y Y Y Y", "Y R R R Y Y", "Y Y Y Y Y Y"},
     {3, 1},
     V::SwapTurn,
     {"o o o o o o", "o o o o o o", "o . o o o o", "o . o o o o", "o + . . o o", "o o o o o o"},
     true,
     70},
    {"TPutsPackageOnJunction",
     eGameMode::Blitz,
     {"Y Y Y Y Y Y", "Y Y Y Y Y Y", "Y R R R Y Y", "Y Y R Y Y Y", "Y Y R Y Y Y", "Y Y Y Y Y Y"},
     {2, 1},
     V::SwapTurn,
     {"o o o o o o", "o o o o o o", "o . + . o o", "o o . o o o", "o o . o o o", "o o o o o o"},
     true,
     70},
    {"CrossPutsPackageOnCentre",
     eGameMode::Blitz,
     {"Y Y Y Y Y Y", "Y Y Y Y Y Y", "Y Y R Y Y Y", "Y R R R Y Y", "Y Y R Y Y Y", "Y Y Y Y Y Y"},
     {1, 2},
     V::SwapTurn,
     {"o o o o o o", "o o o o o o", "o o . o o o", "o . + . o o", "o o . o o o", "o o o o o o"},
     true,
     70},
    {"RowOfFourCrossingColumnOfThreeIsStillAPackage",
     eGameMode::Blitz,
     {"Y Y Y Y Y Y", "Y Y Y Y Y Y", "Y Y Y Y Y Y", "R R R R Y Y", "R Y Y Y Y Y", "R Y Y Y Y Y"},
     {3, 2},
     V::SwapTurn,
     {"o o o o o o", "o o o o o o", "o o o o o o", "+ . . . o o", ". o o o o o", ". o o o o o"},
     true,
     80},
    {"PlusOfFiveTakesTheColumnOnly",
     eGameMode::Blitz,
     {"Y Y R Y Y Y", "Y Y R Y Y Y", "R R R R R Y", "Y Y R Y Y Y", "Y Y R Y Y Y", "Y Y Y Y Y Y"},
     {2, 3},
     V::SwapTurn,
     {"o o . o o o", "o o . o o o", "o o M o o o", "o o . o o o", "o o . o o o", "o o o o o o"},
     true,
     80},
    {"RowOfFiveCrossingColumnOfThreeTakesTheRow",
     eGameMode::Blitz,
     {"Y Y Y Y Y Y", "Y Y R Y Y Y", "R R R R R Y", "Y Y R Y Y Y", "Y Y Y Y Y Y", "Y Y Y Y Y Y"},
     {2, 3},
     V::SwapTurn,
     {"o o o o o o", "o o o o o o", ". . M . . o", "o o o o o o", "o o o o o o", "o o o o o o"},
     true,
     80},
    {"CornerWithoutALineRemovesNothing",
     eGameMode::Blitz,
     {"Y Y Y Y Y Y", "Y Y Y Y Y Y", "Y Y Y Y Y Y", "Y R Y Y Y Y", "R R Y Y Y Y", "Y Y Y Y Y Y"},
     {1, 1},
     V::SwapTurn,
     {"o o o o o o", "o o o o o o", "o o o o o o", "o o o o o o", "o o o o o o", "o o o o o o"},
     false,
     0},
    {"BoardCheckPutsLinerOnTheScannedBlock",
     eGameMode::Blitz,
     {"Y Y Y Y Y Y", "Y Y Y Y Y Y", "Y Y Y Y Y Y", "R R R R Y Y", "Y Y Y Y Y Y", "Y Y Y Y Y Y"},
     {0, 2},
     V::BoardCheck,
     {"o o o o o o", "o o o o o o", "o o o o o o", "| . . . o o", "o o o o o o", "o o o o o o"},
     true,
     50},
    {"EndlessRowOfFourBurstsWhole",
     eGameMode::Endless,
     {"Y Y Y Y Y Y", "Y Y Y Y Y Y", "Y Y Y Y Y Y", "R R R R Y Y", "Y Y Y Y Y Y", "Y Y Y Y Y Y"},
     {1, 2},
     V::SwapTurn,
     {"o o o o o o", "o o o o o o", "o o o o o o", ". . . . o o", "o o o o o o", "o o o o o o"},
     true,
     40},
    {"EndlessRowOfFiveBurstsWhole",
     eGameMode::Endless,
     {"Y Y Y Y Y Y", "Y Y Y Y Y Y", "Y Y Y Y Y Y", "R R R R R Y", "Y Y Y Y Y Y", "Y Y Y Y Y Y"},
     {2, 2},
     V::SwapTurn,
     {"o o o o o o", "o o o o o o", "o o o o o o", ". . . . . o", "o o o o o o", "o o o o o o"},
     true,
     50},
    {"EndlessLBurstsWhole",
     eGameMode::Endless,
     {"Y Y Y Y Y Y", "Y Y Y Y Y Y", "Y R Y Y Y Y", "Y R Y Y Y Y", "Y R R R Y Y", "Y Y Y Y Y Y"},
     {3, 1},
     V::SwapTurn,
     {"o o o o o o", "o o o o o o", "o . o o o o", "o . o o o o", "o . . . o o", "o o o o o o"},
     true,
     50},
};

// The pending score a removal of `blockPoints` adds at combo 0 and blitz level 0.
int ExpectedScore(eGameMode mode, int blockPoints) {
    // Without this the Endless formula would expect (0 + 1) x 10 = 10 points for a group that
    // removed nothing.
    if (blockPoints < 1) return 0;
    // An Endless row of four has 40 block points and so expects (40 + 1) x 10 = 410, while Blitz
    // takes the block points as they are.
    return mode == eGameMode::Endless ? (blockPoints + 1) * 10 : blockPoints;
}

eItem ItemOf(char mark) {
    switch (mark) {
    case '|':
        return eItem::Liner_Col;
    case '-':
        return eItem::Liner_Row;
    case '+':
        return eItem::Package;
    case 'M':
        return eItem::MultiColor;
    default:
        // 'o' ends up here, so an untouched cell is also checked for carrying no item.
        return eItem::None;
    }
}

} // namespace

class RemovalTest : public BoardFixture {
protected:
    // Builds the group of the block at `master` and resolves it to its end.
    void Resolve(Position master, GameManager::GroupVariant variant) {
        // Declared outside the Run call so that it outlives the routine, which goes on over many
        // frames until it reports.
        Match match;
        gm->BuildGroup(At(master.x, master.y), match, variant);
        gm->Run(gm->RemoveOrChangeBlocks(match, [this](bool v) {
            ++reports;
            reported = v;
        }));
        // Waits on the counter, not on the reported value, since false is a valid result. A test
        // that resolves a second group must set `reports` back to 0 first, or this returns at
        // once.
        ASSERT_TRUE(RunUntil([this] { return reports > 0; }));
        // A few frames more, so that a second report would still be counted and break the check
        // for exactly one.
        Step(3);
    }
    int reports = 0;
    bool reported = false;
};

// Kept apart from RemovalTest so that the single tests further down can use Resolve without taking
// a table parameter.
class RemovalTable : public RemovalTest, public ::testing::WithParamInterface<RemovalCase> {};

TEST_P(RemovalTable, BurstsAndItems) {
    const RemovalCase& c = GetParam();
    Build(c.mode, c.before);
    // Remember the blocks before the removal: a burst block leaves the map, so its final state can
    // be read only through these pointers. They are stored row by row from the bottom, which puts
    // cell (1,2) of a board six wide at 2 x 6 + 1 = 13.
    std::vector<Block*> was;
    for (int y = 0; y < gm->mapSizeY; ++y)
        for (int x = 0; x < gm->mapSizeX; ++x)
            was.push_back(At(x, y));

    Resolve(c.master, c.variant);

    // A group without a line must report as well, once and with false, or whoever waits for it
    // would never go on.
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(reported, c.isMatch);
    EXPECT_EQ(gm->_scoreTemp, ExpectedScore(c.mode, c.blockPoints));
    for (int y = 0; y < gm->mapSizeY; ++y) {
        for (int x = 0; x < gm->mapSizeX; ++x) {
            SCOPED_TRACE(testing::Message() << "cell " << x << "," << y);
            // Turns y around, because the picture starts with the top row, and doubles x to step
            // over the spaces: on six rows, cell (1,2) is character 2 of string 3.
            const char mark =
                c.after[static_cast<std::size_t>(gm->mapSizeY - 1 - y)][static_cast<std::size_t>(2 * x)];
            Block* before = was[static_cast<std::size_t>(y * gm->mapSizeX + x)];
            if (mark == '.') {
                EXPECT_EQ(At(x, y), nullptr);
                EXPECT_TRUE(before->CheckRemove());
                EXPECT_EQ(before->state, eBlockState::WaitSpawn);
                continue;
            }
            // The same object must still be there, not just an equal one: an item is made by
            // changing a block in place, and nothing falls or refills during a removal.
            ASSERT_EQ(At(x, y), before);
            EXPECT_EQ(before->_item, ItemOf(mark));
            if (mark != 'o') {
                EXPECT_EQ(before->state, eBlockState::Change);
                EXPECT_FALSE(before->CheckRemove());
            }
            // A multi-colour gives up the colour of the line it came from, while the other items
            // are not checked for theirs.
            if (mark == 'M') {
                EXPECT_EQ(before->_color, eColor::None);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(ItemTable, RemovalTable, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<RemovalCase>& info) {
                             return std::string(info.param.name);
                         });

// Items made by the first group of a turn are protected from the second.
TEST_F(RemovalTest, FreshItemCaughtBySecondGroupStays) {
    Build(eGameMode::Blitz,
          {"Y Y Y Y Y Y", "Y Y Y Y Y Y", "Y Y Y Y Y Y", "R R R R Y Y", "Y Y Y Y Y Y", "Y Y Y Y Y Y"});
    Resolve({1, 2}, V::SwapTurn);
    Block* liner = At(1, 2);
    ASSERT_NE(liner, nullptr);
    ASSERT_EQ(liner->_item, eItem::Liner_Col);

    // Two red blocks fall in above the new liner: a column of three through it.
    gm->currMap(1, 3)->_color = eColor::Red;
    gm->currMap(1, 4)->_color = eColor::Red;
    reports = 0;
    // Taken after the first group, so that only requests made by the second one count.
    const int haptics = haptic->RequestCount();
    Resolve({1, 3}, V::SwapTurn);

    EXPECT_TRUE(reported);
    EXPECT_EQ(At(1, 2), liner);
    EXPECT_EQ(liner->_item, eItem::Liner_Col);
    EXPECT_EQ(At(1, 3), nullptr);
    EXPECT_EQ(At(1, 4), nullptr);
    EXPECT_EQ(haptic->RequestCount(), haptics) << "the protected liner must not fire";
}

// A line of three through an item: the item fires once, then its block goes
// with the line.
TEST_F(RemovalTest, MasterCarryingItemFiresOnceAndLeaves) {
    Build(eGameMode::Blitz,
          {"Y Y Y Y Y Y", "Y Y Y Y Y Y", "Y R Y Y Y Y", "Y R- Y Y Y Y", "Y R Y Y Y Y", "Y Y Y Y Y Y"});
    // Fetched now because At(1, 2) gives nullptr once the block has gone.
    Block* master = At(1, 2);
    Resolve({1, 2}, V::SwapTurn);

    EXPECT_TRUE(reported);
    // The group is only the column x = 1, so the five yellow blocks in this row can go only
    // through the liner firing.
    for (int x = 0; x < gm->mapSizeX; ++x)
        EXPECT_EQ(At(x, 2), nullptr) << "row cell " << x;
    EXPECT_EQ(At(1, 1), nullptr);
    EXPECT_EQ(At(1, 3), nullptr);
    EXPECT_TRUE(master->CheckRemove());
    EXPECT_EQ(haptic->RequestCount(), 1);
    // The firing scores the liner and its row (20 + 5 x 10), the group the
    // liner and its two partners (20 + 2 x 10).
    EXPECT_EQ(gm->_scoreTemp, 70 + 40);
}

// The group waits for the slowest removal it started: an item among its
// blocks fires before the group reports.
TEST_F(RemovalTest, ReportWaitsForAnItemFiringInsideTheGroup) {
    Build(eGameMode::Blitz,
          {"Y Y Y Y Y Y", "Y Y Y Y Y Y", "Y Y Y Y Y Y", "R R R+ Y Y Y", "Y Y Y Y Y Y", "Y Y Y Y Y Y"});
    Match match;
    gm->BuildGroup(At(0, 2), match, V::SwapTurn);
    // Resolve is not used here because it steps three more frames after the report, which would
    // add to the measured time.
    const double start = gt::Frame::Time();
    gm->Run(gm->RemoveOrChangeBlocks(match, [this](bool v) {
        ++reports;
        reported = v;
    }));
    const float packageWait = bmc->PackageWaitTime;
    ASSERT_TRUE(RunUntil([this] { return reports > 0; }));
    EXPECT_GE(gt::Frame::Time() - start, packageWait);
    EXPECT_TRUE(reported);
    // The package's 3 x 3 around (2, 2) is gone along with the row.
    for (int x = 0; x <= 3; ++x)
        for (int y = 1; y <= 3; ++y)
            if (x >= 1 || y == 2) {
                // Ten cells in all: the nine of the package's square and (0,2), which goes only as
                // part of the row.
                EXPECT_EQ(At(x, y), nullptr) << x << "," << y;
            }
    // These two lie next to the square and outside the row, so they show that the blast reaches no
    // further than one cell.
    EXPECT_NE(At(0, 1), nullptr);
    EXPECT_NE(At(0, 3), nullptr);
}
