// The blitz stack: climbing, the top level with its music, vibration, speed and
// bonus, the level timer running out, pausing while the board resolves, the
// effect tiers and the reset of a new game.
#include "flow/FlowFixture.hpp"

#include <numeric>

namespace {

using K = bridge::SoundCall::Kind;
using S = bridge::Sound;

// Compares channel by channel within 1e-4, since a colour reached by fading over several frames
// can miss its target by float rounding.
void ExpectColor(gt::Color got, gt::Color want) {
    EXPECT_NEAR(got.r, want.r, 1e-4f);
    EXPECT_NEAR(got.g, want.g, 1e-4f);
    EXPECT_NEAR(got.b, want.b, 1e-4f);
    EXPECT_NEAR(got.a, want.a, 1e-4f);
}

// gtest builds a new fixture for each test, so levels, recorded sounds and vibration counts start
// fresh. SetUp calls Enter after Init because matches count only once the system is entered: after
// Init alone, SetStack leaves the level at 0.
struct BlitzTest : ::testing::Test, FlowScene {
    void SetUp() override {
        gm._mode = eGameMode::Blitz;
        blitz.Init();
        blitz.Enter();
    }
    // Runs no frame between the matches, so the timer of the level reached is still full when this
    // returns.
    void Climb(int matches) {
        for (int i = 0; i < matches; ++i)
            blitz.SetStack();
    }
    float TotalTime() const {
        return std::accumulate(blitz._stackTime.begin(), blitz._stackTime.end(), 0.0f);
    }
    std::string Multiplier() const { return blitz._blitzMultiplyTxt->text->text; }
};

} // namespace

TEST_F(BlitzTest, WithoutAMatchTheGaugeIsEmptyAndNothingCountsDown) {
    EXPECT_EQ(blitz._stackIdx, 0);
    // The multiplier is the level plus one: level 0 gives 1, level 3 shows x 4 and level 9 gives
    // 10.
    EXPECT_EQ(blitz.GetStack(), 1);
    EXPECT_FLOAT_EQ(blitz._timerSd.MaxValue(), TotalTime());
    StepSeconds(5);
    EXPECT_EQ(blitz._stackIdx, 0);
    EXPECT_FLOAT_EQ(blitz._timerSd.Value(), 0);
    EXPECT_FLOAT_EQ(blitz._currTimer, 0);
    EXPECT_EQ(Multiplier(), "x 1");
}

TEST_F(BlitzTest, EachMatchClimbsALevelAndRestartsItsTimer) {
    Climb(3);
    EXPECT_EQ(blitz._stackIdx, 3);
    EXPECT_EQ(Multiplier(), "x 4");
    // Level n runs on _stackTime[n - 1]. At level 3 the timer holds entry 2, _amount holds the
    // finished entries 0 and 1, and the gauge shows the sum of both.
    EXPECT_FLOAT_EQ(blitz._currTimer, blitz._stackTime[2]);
    EXPECT_FLOAT_EQ(blitz._amount, blitz._stackTime[0] + blitz._stackTime[1]);
    EXPECT_FLOAT_EQ(blitz._timerSd.Value(), blitz._amount + blitz._currTimer);
    StepSeconds(1);
    // The margin of 0.02 s is a little more than one frame of 1/60 s.
    EXPECT_NEAR(blitz._currTimer, blitz._stackTime[2] - 1, 0.02f);
}

TEST_F(BlitzTest, MotionSpeedsUpFromLevelSix) {
    // Read before the first match, because the factors apply to these starting values and do not
    // build on each other: level 7 drags at 1.6 times the start, not at 1.4 times 1.6. The timer
    // limits are divided by the same factor, so they shrink as the drag gets faster.
    const float drag = motion.dragSpeed, tmin = motion.timerMin, tmax = motion.timerMax;
    const float factor[] = {1, 1, 1, 1, 1, 1.4f, 1.6f, 1.8f, 2.0f}; // after match 1 .. 9
    for (int level = 1; level <= 9; ++level) {
        blitz.SetStack();
        const float f = factor[level - 1];
        EXPECT_FLOAT_EQ(motion.dragSpeed, drag * f) << level;
        EXPECT_FLOAT_EQ(motion.timerMin, tmin / f) << level;
        EXPECT_FLOAT_EQ(motion.timerMax, tmax / f) << level;
    }
}

TEST_F(BlitzTest, ReachingTheTopSwitchesMusicVibratesAndShowsTen) {
    Climb(8);
    EXPECT_EQ(CountOf(K::PlayMusic, S::Game_music_2_blitz), 0);
    EXPECT_EQ(haptics.RequestCount(), 0);
    EXPECT_FALSE(blitz.IsBlitz());

    blitz.SetStack(); // 8 -> 9
    EXPECT_EQ(blitz._stackIdx, 9);
    EXPECT_TRUE(blitz.IsBlitz());
    EXPECT_EQ(CountOf(K::PlayMusic, S::Game_music_2_blitz), 1);
    EXPECT_EQ(CountOf(K::StopMusic, S::Game_music_2), 1);
    // The record was not cleared after the climb, so this covers both halves of the music switch
    // and whatever was asked for before it.
    for (const auto& c : sounds)
        EXPECT_TRUE(c.fade);
    EXPECT_EQ(haptics.RequestCount(), 1);
    EXPECT_EQ(haptics.LastMs(), 10);
    EXPECT_FLOAT_EQ(motion.dragSpeed, blitz._dragSpeed_org * 2.0f);
    EXPECT_EQ(Multiplier(), "x 10");
    EXPECT_EQ(blitz.GetStack(), 10);
}

TEST_F(BlitzTest, MatchesAtTheTopRaiseTheBonusAndRefreshTheTimer) {
    Climb(9);
    // Uses up a second of the top level first, so that the full timer found below can only come
    // from the new matches.
    StepSeconds(1);
    for (int i = 0; i < 4; ++i)
        blitz.SetStack();
    EXPECT_EQ(blitz._stackIdx, 9);
    // The ninth match starts the bonus at 1 and each later one adds 1 while the level stays at 9,
    // so 9 + 4 matches give 5. The same five matches each asked for a vibration.
    EXPECT_EQ(blitz.BonusStack(), 5);
    EXPECT_FLOAT_EQ(blitz._currTimer, blitz._stackTime[8]);
    EXPECT_EQ(haptics.RequestCount(), 5);
    EXPECT_EQ(CountOf(K::PlayMusic, S::Game_music_2_blitz), 1); // the music switched only once
    EXPECT_EQ(Multiplier(), "x 10");
}

TEST_F(BlitzTest, RunningOutAtTheTopResetsEverythingAndDrainsTheGauge) {
    Climb(11);
    ASSERT_EQ(blitz.BonusStack(), 3);
    // Drops the sounds of the climb, which include the switch to the top music, so the counts
    // below belong to the timer running out.
    sounds.clear();
    // The extra 0.02 s is more than one frame, so the timer surely expires, yet it is far less
    // than the 0.1 s the gauge needs to empty.
    StepSeconds(blitz._stackTime[8] + 0.02f);

    EXPECT_EQ(blitz._stackIdx, 0);
    EXPECT_EQ(blitz.BonusStack(), 1);
    EXPECT_EQ(CountOf(K::StopMusic, S::Game_music_2_blitz), 1);
    EXPECT_EQ(CountOf(K::PlayMusic, S::Game_music_2), 1);
    EXPECT_FLOAT_EQ(motion.dragSpeed, blitz._dragSpeed_org);
    EXPECT_FLOAT_EQ(motion.timerMax, blitz._timerMax_org);
    EXPECT_FALSE(blitz._timerGroundFx->ActiveSelf());
    EXPECT_FALSE(blitz._timerRightFx->ActiveSelf());
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(blitz._backPanelFxs[i]->ActiveSelf());
    EXPECT_EQ(blitz._timerImg->sprite->color, blitz._timerColor_Defalt);
    EXPECT_EQ(Multiplier(), "x 1");

    // The gauge held the completed levels when the timer ran out and empties in 0.1 s.
    EXPECT_GT(blitz._timerSd.Value(), 0);
    // _sliderResetTime works as a speed: what is left in the gauge divided by 0.1 s. The top
    // level's own time is used up, so the times of levels 1 to 8 remain; a remainder of 20 would
    // drain at 200 a second.
    EXPECT_NEAR(blitz._sliderResetTime, (TotalTime() - blitz._stackTime[8]) / 0.1f, 1.0f);
    StepSeconds(0.1f);
    // One frame beyond the 0.1 s leaves room for rounding in the last step of the drain.
    Step();
    EXPECT_FLOAT_EQ(blitz._timerSd.Value(), 0);
}

TEST_F(BlitzTest, BelowTheTopRunningOutLeavesTheMusicAlone) {
    Climb(4);
    sounds.clear();
    // Level 4 runs on entry 3. When it expires the level falls straight to 0, not back to 3.
    StepSeconds(blitz._stackTime[3] + 0.05f);
    EXPECT_EQ(blitz._stackIdx, 0);
    EXPECT_TRUE(sounds.empty());
}

TEST_F(BlitzTest, NothingCountsDownWhilePaused) {
    Climb(2);
    blitz.Pause(); // the board resolves a long chain
    const float timer = blitz._currTimer;
    StepSeconds(10);
    EXPECT_FLOAT_EQ(blitz._currTimer, timer);
    EXPECT_EQ(blitz._stackIdx, 2);
    blitz.SetStack(); // a swap's match while paused does not count
    EXPECT_EQ(blitz._stackIdx, 2);
    blitz.Restart();
    StepSeconds(0.5f);
    EXPECT_LT(blitz._currTimer, timer);
}

TEST_F(BlitzTest, NotEnteredMeansNoStack) {
    // SetUp has already entered the system; a second Init takes that back.
    blitz.Init(); // as an Endless game leaves it: never entered
    blitz.SetStack();
    EXPECT_EQ(blitz._stackIdx, 0);
}

TEST_F(BlitzTest, EffectsLightUpTierByTier) {
    auto on = [](gt::Node* n) { return n->ActiveSelf(); };
    struct Tier {
        int level;
        bool back0, banner0, back1, banner1, right, ground, back2, banner2;
    };
    // The levels must rise from row to row, because the loop below climbs on from the previous row
    // without a reset. Level 2 is passed without a check.
    const std::vector<Tier> tiers = {
        {1, false, false, false, false, false, false, false, false},
        {3, true, false, false, false, false, false, false, false},
        {4, true, true, false, false, false, false, false, false},
        {5, true, true, false, false, false, false, false, false},
        {6, true, true, true, false, false, false, false, false},
        {7, true, true, true, true, false, false, false, false},
        {8, true, true, true, true, true, false, false, false},
        {9, true, true, true, true, true, true, true, true},
    };
    for (const Tier& t : tiers) {
        while (blitz._stackIdx < t.level)
            blitz.SetStack();
        // The numbers in the colour names fit the multiplier shown, not the level: levels 3 to 5
        // show x 4 to x 6 and use _timerColor_456. No frame runs inside the loop, so at level 9
        // the image still has the colour of level 8.
        const gt::Color tierColor = t.level < 3   ? blitz._timerColor_Defalt
                                    : t.level < 6 ? blitz._timerColor_456
                                    : t.level < 8 ? blitz._timerColor_78
                                                  : blitz._timerColor_9;
        ExpectColor(blitz._timerImg->sprite->color, tierColor);
        EXPECT_EQ(on(blitz._backPanelFxs[0]), t.back0) << t.level;
        EXPECT_EQ(on(blitz._topBannerFxs[0]) && on(blitz._botBannerFxs[0]), t.banner0) << t.level;
        EXPECT_EQ(on(blitz._backPanelFxs[1]), t.back1) << t.level;
        EXPECT_EQ(on(blitz._topBannerFxs[1]) && on(blitz._botBannerFxs[1]), t.banner1) << t.level;
        EXPECT_EQ(on(blitz._timerRightFx), t.right) << t.level;
        EXPECT_EQ(on(blitz._timerGroundFx), t.ground) << t.level;
        EXPECT_EQ(on(blitz._backPanelFxs[2]), t.back2) << t.level;
        EXPECT_EQ(on(blitz._topBannerFxs[2]) && on(blitz._botBannerFxs[2]), t.banner2) << t.level;
    }
    // The top flashes the hottest colour, then settles on the level-8 one.
    StepSeconds(0.3f);
    ExpectColor(blitz._timerImg->sprite->color, blitz._timerColor_10);
    StepSeconds(0.55f);
    ExpectColor(blitz._timerImg->sprite->color, blitz._timerColor_9);

    blitz.Exit(); // the game ends: all off together
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(on(blitz._backPanelFxs[i]) || on(blitz._topBannerFxs[i]));
    EXPECT_FALSE(blitz._isEnter);
}

TEST_F(BlitzTest, ANewGameStartsAtLevelZeroWithBonusOne) {
    // Twelve matches leave level 9 with a bonus of 4, so both values have something to lose.
    Climb(12);
    blitz.Exit();
    blitz.Init();
    EXPECT_EQ(blitz._stackIdx, 0);
    EXPECT_EQ(blitz.BonusStack(), 1);
    EXPECT_FLOAT_EQ(blitz._timerSd.Value(), 0);
    EXPECT_FALSE(blitz._isEnter);
    EXPECT_EQ(Multiplier(), "x 1");
}

TEST_F(BlitzTest, VibrationSwitchedOffIsNotRequested) {
    data.SetIsHapticOff(true);
    // With vibration on, the ninth and tenth match would ask for one each.
    Climb(10);
    EXPECT_EQ(haptics.RequestCount(), 0);
    data.SetIsHapticOff(false);
    // One request, not three: those suppressed earlier are not made up for.
    blitz.SetStack();
    EXPECT_EQ(haptics.RequestCount(), 1);
}

TEST_F(BlitzTest, TheGaugeShowsOnlyInBlitzGames) {
    Step();
    EXPECT_TRUE(blitz.Root()->ActiveSelf());
    gm._mode = eGameMode::Endless;
    // The gauge follows the mode when a frame runs, so the change needs a step before it shows.
    Step();
    EXPECT_FALSE(blitz.Root()->ActiveSelf());
}
