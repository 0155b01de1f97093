// What must never reach a board from outside: its effects (a colour remover's
// lightning draws random numbers every frame, from the presentation stream, so
// the refill after it is the same with effects or without) and a second board in
// the same world (a block removed there goes back to that board's own queue).
#include "board/BoardFixture.hpp"
#include "platform/Random.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

class WithOrWithoutFx : public BoardFixture {
public:
    explicit WithOrWithoutFx(bool fx) : _fx(fx) {}
    Options FixtureOptions() const override {
        Options o;
        o.fx = _fx;
        return o;
    }
    // A colour remover swapped with a red block: a bolt to every red block,
    // removals, the fall and the refill; the board when it has settled.
    std::string RemoverTurn(bool* lightningSeen) {
        SetUp();
        Build(eGameMode::Blitz, PaintedPicture(8, 8, {{3, 3, "M"}, {4, 3, "R"}, {1, 6, "R"}, {6, 1, "R"}}));
        Drag({3, 3}, {4, 3});
        *lightningSeen = false;
        for (int f = 0; f < 60 * 20 && !(f > 10 && BoardIdle()); ++f) {
            Step();
            if (fxManager) *lightningSeen = *lightningSeen || PlayingFx(eFxID::Lightning) > 0;
        }
        std::string board = Picture();
        TearDown();
        return board;
    }
    void TestBody() override {}

private:
    bool _fx;
};

} // namespace

TEST(Independence, ARemoversLightningNeverChangesTheRefill) {
    bool boltWithFx = false, boltWithout = false;
    const std::string withFx = WithOrWithoutFx(true).RemoverTurn(&boltWithFx);
    const std::string without = WithOrWithoutFx(false).RemoverTurn(&boltWithout);
    EXPECT_TRUE(boltWithFx) << "the bolts must have played for this to mean anything";
    EXPECT_FALSE(boltWithout);
    EXPECT_EQ(withFx, without);
}

class TwoBoards : public BoardFixture {};

TEST_F(TwoBoards, ABlockRemovedOnTheSecondBoardGoesBackToItsOwnQueue) {
    Build(eGameMode::Endless, PaintedPicture(6, 8, {}));
    gt::Node secondRoot("Second board");
    GameManager second(&secondRoot, nullptr);
    ASSERT_EQ(GameManager::Inst, gm) << "the first board keeps Inst";
    second.GameStart(eGameMode::Endless);
    ASSERT_TRUE(RunUntil([&] { return !second.isGameEnd; }));

    Block* b = second.currMap(0, 0);
    const int firstQueue = gm->spawnPos[0]->spawnQueue.Count();
    const int secondQueue = second.spawnPos[0]->spawnQueue.Count();
    bool done = false;
    second.Run(b->Remove(b->_color, [&done] { done = true; }));
    ASSERT_TRUE(RunUntil([&] { return done; }));
    EXPECT_EQ(gm->spawnPos[0]->spawnQueue.Count(), firstQueue) << "the first board took the second's block";
    EXPECT_EQ(second.spawnPos[0]->spawnQueue.Count(), secondQueue + 1);
    EXPECT_EQ(second.currMap(0, 0), nullptr) << "its own cell is the one emptied";
    second.GameExit();
}
