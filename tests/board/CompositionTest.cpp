// Item composition: the area or colour each pair of items decides, the effects
// it plays, how the two swapped items leave, and what the composition scores.
#include "board/BoardFixture.hpp"
#include "platform/Random.hpp"
#include "presentation/fx/FxManager.hpp"
#include "services/HapticManager.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

class CompositionTest : public BoardFixture {
protected:
    // Composes the dragged block at `m` with its neighbour at `s`. The swap turn
    // has already slid the dragged block onto its neighbour's cell.
    void Compose(Position m, Position s) {
        master = At(m.x, m.y);
        slave = At(s.x, s.y);
        master->SetWorldPosition(slave->WorldPosition());
        gm->Run(gm->ComposeItem(master, slave, [this] { ++events; }));
    }
    bool Finish() {
        return RunUntil([this] { return events > 0; });
    }
    // Both swapped items are hidden in their columns' queues, off the grid.
    void ExpectTakenOff(Block* b) {
        EXPECT_TRUE(b->CheckRemove());
        EXPECT_EQ(b->state, eBlockState::Compose) << "never passed to a removal";
        const BlockQueue& q = gm->spawnPos[static_cast<std::size_t>(b->Pos.x)]->spawnQueue;
        bool queued = false;
        for (int i = 0; i < q.Count(); ++i)
            queued = queued || q.At(i) == b;
        EXPECT_TRUE(queued);
        for (int x = 0; x < gm->mapSizeX; ++x)
            for (int y = 0; y < gm->mapSizeY; ++y)
                EXPECT_NE(At(x, y), b);
    }

    Block* master = nullptr;
    Block* slave = nullptr;
    int events = 0;
};

// The pairs that clear an area: which cells go, which effects play, the score.
struct AreaCase {
    const char* name;
    PaintedCell master, slave;
    std::function<bool(int x, int y)> cleared;
    eFxID fx;
    int flatStripes, turnedStripes;
    int blockPoints;
};
void PrintTo(const AreaCase& c, std::ostream* os) {
    *os << c.name;
}

class AreaComposition : public CompositionTest, public ::testing::WithParamInterface<AreaCase> {};

TEST_P(AreaComposition, ClearsTheAreaOfThePair) {
    const AreaCase& c = GetParam();
    Build(eGameMode::Blitz, PaintedPicture(8, 8, {c.master, c.slave}));
    const int requests = haptic->RequestCount();
    Compose({c.master.x, c.master.y}, {c.slave.x, c.slave.y});

    EXPECT_EQ(haptic->RequestCount(), requests + 1);
    EXPECT_EQ(haptic->LastMs(), 10);
    if (c.fx == eFxID::StripesEffect) {
        EXPECT_EQ(PlayingFx(eFxID::StripesEffect, 0.0f), c.flatStripes);
        EXPECT_EQ(PlayingFx(eFxID::StripesEffect, 90.0f), c.turnedStripes);
    } else {
        EXPECT_EQ(PlayingFx(c.fx), 1);
    }
    EXPECT_EQ(EmptyCells(), 0) << "nothing goes before the effect has played";

    ASSERT_TRUE(Finish());
    EXPECT_EQ(events, 1);
    for (int x = 0; x < 8; ++x)
        for (int y = 0; y < 8; ++y)
            EXPECT_EQ(At(x, y) == nullptr, c.cleared(x, y)) << x << "," << y;
    ExpectTakenOff(master);
    ExpectTakenOff(slave);
    EXPECT_EQ(gm->_scoreTemp, c.blockPoints);
}

bool Band(int v, int centre) {
    return std::abs(v - centre) <= 1;
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, AreaComposition,
    ::testing::Values(
        // Row 4 and column 3 through the slave: 13 targets besides the pair.
        AreaCase{"TwoLiners",
                 {2, 4, "R-"},
                 {3, 4, "G|"},
                 [](int x, int y) { return x == 3 || y == 4; },
                 eFxID::StripesEffect,
                 1,
                 1,
                 20 + 20 + 13 * 10},
        // Three rows and three columns through and beside the slave: 39 cells, 37 targets.
        AreaCase{"LinerAndPackage",
                 {3, 3, "R|"},
                 {3, 4, "G+"},
                 [](int x, int y) { return Band(x, 3) || Band(y, 4); },
                 eFxID::StripesEffect,
                 3,
                 3,
                 20 + 30 + 37 * 10},
        AreaCase{"PackageAndLiner",
                 {3, 3, "R+"},
                 {3, 4, "G-"},
                 [](int x, int y) { return Band(x, 3) || Band(y, 4); },
                 eFxID::StripesEffect,
                 3,
                 3,
                 30 + 20 + 37 * 10},
        // The 5 x 5 square around a corner cell: only its 3 x 3 on the board.
        AreaCase{"TwoPackagesInACorner",
                 {1, 0, "R+"},
                 {0, 0, "G+"},
                 [](int x, int y) { return x <= 2 && y <= 2; },
                 eFxID::PackageExplosion5x5,
                 0,
                 0,
                 30 + 30 + 7 * 10},
        AreaCase{"TwoPackagesInTheMiddle",
                 {4, 4, "R+"},
                 {3, 4, "G+"},
                 [](int x, int y) { return std::abs(x - 3) <= 2 && std::abs(y - 4) <= 2; },
                 eFxID::PackageExplosion5x5,
                 0,
                 0,
                 30 + 30 + 23 * 10}),
    [](const ::testing::TestParamInfo<AreaCase>& info) { return std::string(info.param.name); });

// A colour remover with a liner or package: every block of the other item's
// colour becomes such an item, one lightning at a time, then bursts in turn.
struct ColourCase {
    const char* name;
    PaintedCell master, slave;
    bool intoPackages;
};
void PrintTo(const ColourCase& c, std::ostream* os) {
    *os << c.name;
}

class ColourComposition : public CompositionTest, public ::testing::WithParamInterface<ColourCase> {};

TEST_P(ColourComposition, ConvertsThenBurstsEveryBlockOfTheColour) {
    const ColourCase& c = GetParam();
    // Blue blocks far enough apart that their packages' areas do not meet.
    Build(eGameMode::Blitz, PaintedPicture(8, 8, {c.master, c.slave, {2, 2, "B"}, {5, 2, "B"}, {5, 5, "B"}}));
    Block* targets[] = {At(2, 2), At(5, 2), At(5, 5)};
    // An item shows above plain blocks once its lightning has struck.
    auto converted = [](const Block* t) { return t->_sprRenderer->sprite->sortingOrder == 2; };
    Compose({c.master.x, c.master.y}, {c.slave.x, c.slave.y});
    EXPECT_EQ(haptic->LastMs(), 3 * 50 + 1000);
    EXPECT_EQ(PlayingFx(eFxID::Lightning), 1);
    // The new items are written when the targets are collected, shown one strike at a time.
    for (Block* t : targets) {
        if (c.intoPackages) {
            EXPECT_EQ(t->_item, eItem::Package);
        } else {
            EXPECT_TRUE(t->_item == eItem::Liner_Col || t->_item == eItem::Liner_Row);
        }
        EXPECT_FALSE(converted(t));
    }

    ASSERT_TRUE(RunUntil([&] { return converted(targets[0]); }));
    EXPECT_FALSE(converted(targets[1]));
    EXPECT_EQ(targets[0]->state, eBlockState::Idle) << "so that its removal fires the new item";
    EXPECT_EQ(targets[0]->_packageImg->ActiveSelf(), c.intoPackages);
    const double firstStrike = gt::Frame::Time();
    ASSERT_TRUE(RunUntil([&] { return master->CheckRemove(); }));
    EXPECT_GE(gt::Frame::Time() - firstStrike, 2 * bmc->MultiColorWaitTime - 1e-3)
        << "the lightnings come one after the other";
    for (Block* t : targets) {
        EXPECT_TRUE(converted(t));
        EXPECT_FALSE(t->CheckRemove()) << "converted, not yet burst";
    }

    ASSERT_TRUE(Finish());
    EXPECT_EQ(events, 1);
    for (Block* t : targets)
        EXPECT_TRUE(t->CheckRemove());
    ExpectTakenOff(master);
    ExpectTakenOff(slave);
    if (c.intoPackages) {
        // The pair (30 + 40) and three packages (3 x 30), then each package's
        // own firing: itself and its eight neighbours.
        EXPECT_EQ(gm->_scoreTemp, 70 + 90 + 3 * (30 + 80));
        EXPECT_EQ(EmptyCells(), 2 + 3 * 9);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, ColourComposition,
    ::testing::Values(ColourCase{"PackageThenMultiColor", {0, 7, "B+"}, {1, 7, "M"}, true},
                      ColourCase{"MultiColorThenPackage", {0, 7, "M"}, {1, 7, "B+"}, true},
                      ColourCase{"LinerThenMultiColor", {0, 7, "B|"}, {1, 7, "M"}, false},
                      ColourCase{"MultiColorThenLiner", {0, 7, "M"}, {1, 7, "B-"}, false}),
    [](const ::testing::TestParamInfo<ColourCase>& info) { return std::string(info.param.name); });

TEST_F(CompositionTest, LinerAndMultiColorWithoutTargetsScoresThePair) {
    Build(eGameMode::Blitz, PaintedPicture(6, 6, {{2, 2, "R|"}, {3, 2, "M"}}));
    Compose({2, 2}, {3, 2});
    EXPECT_EQ(haptic->LastMs(), 1000);
    ASSERT_TRUE(Finish());
    EXPECT_EQ(EmptyCells(), 2);
    ExpectTakenOff(master);
    ExpectTakenOff(slave);
    EXPECT_EQ(gm->_scoreTemp, 20 + 40);
}

TEST_F(CompositionTest, TwoMultiColorsClearTheBoardInRandomOrder) {
    Build(eGameMode::Blitz, PaintedPicture(8, 8, {{4, 4, "M"}, {3, 4, "M"}}));
    Compose({4, 4}, {3, 4});
    // Both removers slide to the middle of the board first.
    ASSERT_TRUE(RunUntil([this] { return master->CheckRemove(); }));
    EXPECT_EQ(haptic->LastMs(), 1250);
    EXPECT_EQ(PlayingFx(eFxID::MultiColorAllRemove), 1);
    EXPECT_EQ(EmptyCells(), 2);

    std::vector<Position> order;
    std::vector<bool> seen(64, false);
    seen[4 * 8 + 4] = seen[3 * 8 + 4] = true; // the pair's own cells
    for (int frame = 0; events == 0 && frame < 600; ++frame) {
        Step();
        int newlyEmpty = 0;
        for (int x = 0; x < 8; ++x)
            for (int y = 0; y < 8; ++y)
                if (!At(x, y) && !seen[static_cast<std::size_t>(x * 8 + y)]) {
                    seen[static_cast<std::size_t>(x * 8 + y)] = true;
                    order.push_back({x, y});
                    ++newlyEmpty;
                }
        ASSERT_LE(newlyEmpty, 1) << "one block at a time";
    }
    EXPECT_EQ(order.size(), 62u);
    EXPECT_EQ(EmptyCells(), 64);
    // Column order would start at (0, 0), (0, 1), (0, 2).
    const bool columnOrder =
        order[0] == Position{0, 0} && order[1] == Position{0, 1} && order[2] == Position{0, 2};
    EXPECT_FALSE(columnOrder);
    EXPECT_EQ(gm->_scoreTemp, 40 + 40 + 62 * 10);
}

// Two compositions from the same seed clear the board in the same order, so a
// game replays from its seed.
TEST_F(CompositionTest, AllRemoveOrderReplaysFromTheSeed) {
    auto run = [this](std::uint64_t seed) {
        Build(eGameMode::Blitz, PaintedPicture(6, 6, {{2, 2, "M"}, {3, 2, "M"}}));
        gt::Random::Seed(seed);
        events = 0;
        Compose({2, 2}, {3, 2});
        std::vector<Block*> board;
        for (int x = 0; x < 6; ++x)
            for (int y = 0; y < 6; ++y)
                board.push_back(At(x, y));
        std::vector<int> order;
        for (int frame = 0; events == 0 && frame < 600; ++frame) {
            Step();
            for (std::size_t i = 0; i < board.size(); ++i)
                if (board[i] && board[i]->CheckRemove() && board[i] != master && board[i] != slave) {
                    order.push_back(static_cast<int>(i));
                    board[i] = nullptr;
                }
        }
        return order;
    };
    const std::vector<int> first = run(1234);
    TearDown();
    SetUp();
    const std::vector<int> second = run(1234);
    EXPECT_EQ(first.size(), 34u);
    EXPECT_EQ(first, second);
}
