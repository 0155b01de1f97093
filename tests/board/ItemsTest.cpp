// Item firing: what each item clears, how long it waits, what it scores, how
// items caught in a firing fire in turn, the look of each item, and the firing
// of every item left on the board when a game ends.
#include "board/BoardFixture.hpp"
#include "flow/BlitzSystem.hpp"
#include "presentation/fx/FxManager.hpp"
#include "presentation/sound/SoundBridge.hpp"
#include "services/HapticManager.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

class ItemsTest : public BoardFixture {
protected:
    // Removes the block at (x, y) as a match or a firing would; `done` counts its callback.
    void StartRemove(int x, int y, eColor color) {
        gm->Run(At(x, y)->Remove(color, [this] { ++done; }));
    }
    int Count(eSoundName n) const { return static_cast<int>(std::count(sounds.begin(), sounds.end(), n)); }

    // Seconds of frame time since the current step of the test began.
    void ResetClock() { _t0 = gt::Frame::Time(); }
    double Elapsed() const { return gt::Frame::Time() - _t0; }
    void RunFor(double seconds) {
        const double end = gt::Frame::Time() + seconds;
        RunUntil([end] { return gt::Frame::Time() >= end; });
    }

    int done = 0;

private:
    double _t0 = 0;
};

// Each item's area, effect, sound and score, fired through its block's removal.
struct FiringCase {
    const char* name;
    PaintedCell item;
    std::function<bool(int x, int y)> cleared; // the cells the firing empties (its own included)
    eFxID fx;
    float rotation;
    eSoundName sound;
    int blockPoints;
};
void PrintTo(const FiringCase& c, std::ostream* os) {
    *os << c.name;
}

class ItemFiring : public ItemsTest, public ::testing::WithParamInterface<FiringCase> {};

TEST_P(ItemFiring, ClearsItsAreaAfterItsEffect) {
    const FiringCase& c = GetParam();
    Build(eGameMode::Blitz, PaintedPicture(8, 8, {c.item}));
    Block* fired = At(c.item.x, c.item.y);
    ResetClock();
    StartRemove(c.item.x, c.item.y, fired->_color);

    // The item's own cell is free at once; the rest waits for the effect.
    EXPECT_EQ(At(c.item.x, c.item.y), nullptr);
    EXPECT_EQ(EmptyCells(), 1);
    EXPECT_EQ(PlayingFx(c.fx, c.rotation), 1);
    EXPECT_EQ(Count(c.sound), 1);
    EXPECT_EQ(haptic->LastMs(), 10);
    RunFor(std::min(bmc->LinerWaitTime, bmc->PackageWaitTime) - 0.1);
    EXPECT_EQ(EmptyCells(), 1);
    EXPECT_EQ(done, 0);

    ASSERT_TRUE(RunUntil([this] { return done > 0; }));
    EXPECT_EQ(done, 1);
    for (int x = 0; x < 8; ++x)
        for (int y = 0; y < 8; ++y)
            EXPECT_EQ(At(x, y) == nullptr, c.cleared(x, y)) << x << "," << y;
    EXPECT_EQ(gm->_scoreTemp, c.blockPoints);
    EXPECT_TRUE(fired->CheckRemove());
    EXPECT_EQ(fired->state, eBlockState::WaitSpawn);
}

INSTANTIATE_TEST_SUITE_P(
    Items, ItemFiring,
    ::testing::Values(FiringCase{"ColumnLinerInTheMiddle",
                                 {3, 4, "R|"},
                                 [](int x, int) { return x == 3; },
                                 eFxID::StripesEffect,
                                 90.0f,
                                 eSoundName::Stripes_bonus,
                                 20 + 7 * 10},
                      FiringCase{"RowLinerInTheMiddle",
                                 {3, 4, "R-"},
                                 [](int, int y) { return y == 4; },
                                 eFxID::StripesEffect,
                                 0.0f,
                                 eSoundName::Stripes_bonus,
                                 20 + 7 * 10},
                      FiringCase{"PackageInTheMiddle",
                                 {3, 4, "R+"},
                                 [](int x, int y) { return std::abs(x - 3) <= 1 && std::abs(y - 4) <= 1; },
                                 eFxID::PackageExplosion3x3,
                                 -1,
                                 eSoundName::Explosion,
                                 30 + 8 * 10},
                      FiringCase{"PackageInACorner",
                                 {0, 0, "R+"},
                                 [](int x, int y) { return x <= 1 && y <= 1; },
                                 eFxID::PackageExplosion3x3,
                                 -1,
                                 eSoundName::Explosion,
                                 30 + 3 * 10}),
    [](const ::testing::TestParamInfo<FiringCase>& info) { return std::string(info.param.name); });

TEST_F(ItemsTest, MultiColorStrikesEveryBlockOfTheColourOneAfterAnother) {
    Build(eGameMode::Blitz,
          PaintedPicture(8, 8, {{6, 6, "M"}, {0, 0, "R"}, {2, 5, "R"}, {7, 1, "R"}, {4, 3, "R"}}));
    ResetClock();
    StartRemove(6, 6, eColor::Red);

    EXPECT_EQ(haptic->LastMs(), 4 * 50 + 1000);
    EXPECT_EQ(PlayingFx(eFxID::Lightning), 1) << "one lightning at a time";
    // Four lightnings of 0.2 s, then the bursts 0.1 s apart, in column order.
    RunFor(0.75);
    EXPECT_EQ(EmptyCells(), 1);
    EXPECT_EQ(Count(eSoundName::Color_bomb), 4);
    ASSERT_TRUE(RunUntil([this] { return At(0, 0) == nullptr; }));
    EXPECT_NE(At(2, 5), nullptr);
    ASSERT_TRUE(RunUntil([this] { return done > 0; }));
    EXPECT_LT(Elapsed(), 1.5);
    EXPECT_EQ(EmptyCells(), 5);
    EXPECT_EQ(gm->_scoreTemp, 40 + 4 * 10);
}

TEST_F(ItemsTest, MultiColorWithAnAbsentColourOnlyTakesItself) {
    Build(eGameMode::Blitz, PaintedPicture(6, 6, {{2, 2, "M"}}));
    ResetClock();
    StartRemove(2, 2, eColor::Green);
    EXPECT_EQ(haptic->LastMs(), 1000);
    ASSERT_TRUE(RunUntil([this] { return done > 0; }));
    EXPECT_LT(Elapsed(), 0.1);
    EXPECT_EQ(EmptyCells(), 1);
    EXPECT_EQ(PlayingFx(eFxID::Lightning), 0);
    EXPECT_EQ(Count(eSoundName::Color_bomb), 0);
    EXPECT_EQ(gm->_scoreTemp, 40);
}

// Removing a colour remover by a swap with a plain block takes the plain
// block's colour, the plain block included.
TEST_F(ItemsTest, MultiColorSwappedWithPlainBlockTakesThatColourIncludingIt) {
    Build(eGameMode::Blitz, PaintedPicture(6, 6, {{2, 2, "M"}, {3, 2, "B"}, {0, 5, "B"}}));
    StartRemove(2, 2, At(3, 2)->_color);
    ASSERT_TRUE(RunUntil([this] { return done > 0; }));
    EXPECT_EQ(At(3, 2), nullptr);
    EXPECT_EQ(At(0, 5), nullptr);
    EXPECT_EQ(EmptyCells(), 3);
}

// A package in a liner's column fires inside the liner's firing, and the liner
// reports only after the package has finished.
TEST_F(ItemsTest, PackageCaughtByLinerFiresInsideIt) {
    Build(eGameMode::Blitz, PaintedPicture(8, 8, {{3, 0, "R|"}, {3, 4, "G+"}}));
    ResetClock();
    StartRemove(3, 0, eColor::Red);
    ASSERT_TRUE(RunUntil([this] { return done > 0; }));
    EXPECT_GE(Elapsed(), bmc->LinerWaitTime + bmc->PackageWaitTime);
    for (int x = 0; x < 8; ++x)
        for (int y = 0; y < 8; ++y) {
            const bool cleared = x == 3 || (std::abs(x - 3) == 1 && std::abs(y - 4) <= 1);
            EXPECT_EQ(At(x, y) == nullptr, cleared) << x << "," << y;
        }
    EXPECT_EQ(haptic->RequestCount(), 2);
    // The liner scores itself, six plain blocks and the package (20 + 60 + 30);
    // the package collects its area when it starts, before the liner's blocks
    // above it are gone, so it scores itself and seven blocks (30 + 70).
    EXPECT_EQ(gm->_scoreTemp, 110 + 100);
}

TEST_F(ItemsTest, FreshItemInsideAFiringStays) {
    Build(eGameMode::Blitz, PaintedPicture(6, 6, {{2, 2, "R+"}, {3, 2, "B|"}}));
    Block* fresh = At(3, 2);
    fresh->state = eBlockState::Change;
    StartRemove(2, 2, eColor::Red);
    ASSERT_TRUE(RunUntil([this] { return done > 0; }));
    EXPECT_EQ(At(3, 2), fresh);
    EXPECT_EQ(fresh->_item, eItem::Liner_Col);
    EXPECT_EQ(EmptyCells(), 8);
    EXPECT_EQ(haptic->RequestCount(), 1);
}

// A colour remover caught by another item's firing clears that item's colour.
TEST_F(ItemsTest, MultiColorHitByFiringTakesTheFiringItemsColour) {
    Build(eGameMode::Blitz,
          PaintedPicture(8, 8, {{0, 4, "G-"}, {5, 4, "M"}, {2, 1, "G"}, {6, 6, "G"}, {1, 7, "B"}}));
    StartRemove(0, 4, eColor::Green);
    ASSERT_TRUE(RunUntil([this] { return done > 0; }));
    EXPECT_EQ(At(2, 1), nullptr);
    EXPECT_EQ(At(6, 6), nullptr);
    EXPECT_NE(At(1, 7), nullptr);
    EXPECT_EQ(EmptyCells(), 8 + 2);
}

TEST_F(ItemsTest, SecondRemovalOfABlockCallsBackAtOnce) {
    Build(eGameMode::Blitz, PaintedPicture(6, 6, {{1, 1, "R"}}));
    Block* b = At(1, 1);
    StartRemove(1, 1, eColor::Red);
    ASSERT_EQ(done, 1) << "a plain removal is over within the call";
    const int burst = Count(eSoundName::Jelly_destroy_1) + Count(eSoundName::Jelly_destroy_2);
    EXPECT_EQ(burst, 1);
    EXPECT_EQ(PlayingFx(eFxID::FireworkSplash), 1);
    gm->Run(b->Remove(eColor::Red, [this] { ++done; }));
    EXPECT_EQ(done, 2);
    EXPECT_EQ(Count(eSoundName::Jelly_destroy_1) + Count(eSoundName::Jelly_destroy_2), burst);
    EXPECT_EQ(gm->spawnPos[1]->spawnQueue.Count(), gm->mapSizeY + 1);
}

// The splash of a burst grows with the blitz stack, one step per three levels.
TEST_F(ItemsTest, SplashFollowsTheBlitzStack) {
    struct Row {
        int stack;
        eFxID fx;
    };
    const Row rows[] = {{1, eFxID::FireworkSplash},         {2, eFxID::FireworkSplash},
                        {3, eFxID::FireworkSplash_Blitz_1}, {5, eFxID::FireworkSplash_Blitz_1},
                        {6, eFxID::FireworkSplash_Blitz_2}, {8, eFxID::FireworkSplash_Blitz_2},
                        {9, eFxID::FireworkSplash_Blitz_3}, {10, eFxID::FireworkSplash_Blitz_3}};
    Build(eGameMode::Blitz, PaintedPicture(8, 8, {}));
    int x = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.stack);
        blitz->_stackIdx = r.stack - 1;
        const int before = PlayingFx(r.fx);
        StartRemove(x++, 0, eColor::Red);
        EXPECT_EQ(PlayingFx(r.fx), before + 1);
    }
}

TEST_F(ItemsTest, LookOfEachItem) {
    struct Row {
        eColor color;
        eItem item;
        const char* sprite;
        int sortingOrder;
        bool overlay;
        eColor colorAfter;
    };
    const Row rows[] = {
        {eColor::Green, eItem::None, "item_02", 1, false, eColor::Green},
        {eColor::Blue, eItem::Liner_Col, "item_04_Liner_Col", 2, false, eColor::Blue},
        {eColor::Black, eItem::Liner_Row, "item_06_Liner_Row", 2, false, eColor::Black},
        {eColor::Red, eItem::Package, "item_00", 2, true, eColor::Red},
        {eColor::Yellow, eItem::MultiColor, "item_ColorRemover_Five", 4, false, eColor::None},
    };
    Build(eGameMode::Endless, PaintedPicture(6, 6, {}));
    Block* b = At(2, 2);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.sprite);
        for (bool isInit : {true, false}) {
            b->_color = r.color;
            b->state = eBlockState::Idle;
            const int splashes = PlayingFx(eFxID::FireworkSplash);
            b->ChangeItemSprite(r.item, isInit);
            EXPECT_EQ(b->state, eBlockState::Change);
            EXPECT_EQ(b->_color, r.colorAfter);
            ASSERT_TRUE(b->_sprRenderer->sprite.has_value());
            ASSERT_NE(b->_sprRenderer->sprite->sprite, nullptr);
            EXPECT_EQ(b->_sprRenderer->sprite->sprite->name, r.sprite);
            EXPECT_EQ(b->_sprRenderer->sprite->sortingOrder, r.sortingOrder);
            EXPECT_EQ(b->_packageImg->ActiveSelf(), r.overlay);
            EXPECT_EQ(PlayingFx(eFxID::FireworkSplash), splashes + (isInit ? 0 : 1));
        }
    }
}

// At the end of a game every item fires; an item taken by an earlier firing
// fires inside it and its empty cell is passed over; then the board refills.
TEST_F(ItemsTest, EndingFiresEveryItemThenRefills) {
    Build(eGameMode::Blitz, PaintedPicture(8, 8, {{1, 3, "R-"}, {5, 3, "G-"}}));
    gm->_itemMake = false;
    const gt::SeqHandle ending = gm->Run(gm->EndingUseItem());
    ASSERT_TRUE(RunUntil([&ending] { return ending.IsDone(); }));
    EXPECT_EQ(haptic->RequestCount(), 2);
    EXPECT_EQ(Count(eSoundName::Stripes_bonus), 2);
    EXPECT_EQ(EmptyCells(), 0) << "the fall refilled the row";
    for (int x = 0; x < 8; ++x)
        for (int y = 0; y < 8; ++y)
            EXPECT_EQ(At(x, y)->_item, eItem::None) << x << "," << y;
}

TEST_F(ItemsTest, EndingWithoutItemsDoesNotFall) {
    Build(eGameMode::Endless, PaintedPicture(6, 6, {}));
    gm->_state = eState::NoMatch;
    const gt::SeqHandle ending = gm->Run(gm->EndingUseItem());
    EXPECT_TRUE(ending.IsDone());
    EXPECT_EQ(gm->_state, eState::NoMatch);
    EXPECT_EQ(Count(eSoundName::Drop), 0);
}
