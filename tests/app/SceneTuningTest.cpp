// The scene's timings: a matching swap through a liner or a package resolves
// well inside a blitz level's time, so quick play keeps its stack climbing.
#include "app/SceneTuning.hpp"
#include "board/BoardFixture.hpp"

namespace {

class SceneTuningTest : public BoardFixture {
protected:
    Options FixtureOptions() const override {
        Options o;
        o.tuning = [](BlockMotionController& m) { scene::ApplyTuning(m); };
        return o;
    }
};

TEST_F(SceneTuningTest, ItemSwapAtLevelTwoWithOneSecondLeftClimbsToLevelThree) {
    for (const char* item : {"R|", "R-", "R+"}) {
        SCOPED_TRACE(item);
        // The red at (2,3) comes down beside the item and the red at (1,2).
        Build(eGameMode::Blitz, PaintedPicture(8, 8, {{0, 2, item}, {1, 2, "R"}, {2, 3, "R"}}));
        blitz->Init();
        blitz->Enter();
        blitz->SetStack();
        blitz->SetStack();
        ASSERT_EQ(blitz->_stackIdx, 2);
        blitz->_currTimer = 1.0f;
        Drag({2, 3}, {2, 2});
        ASSERT_TRUE(RunUntilIdle());
        EXPECT_EQ(blitz->_stackIdx, 3);
        EXPECT_GT(blitz->_currTimer, 0.0f);
        EXPECT_TRUE(Invariants());
        gm->GameExit();
    }
}

} // namespace
