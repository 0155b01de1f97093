// Effect pools: the first ten, growth when all are playing, lifetimes, the
// splash's colour frame, the lightning's line, placement, missing templates
// and release.
#include "presentation/fx/FxManager.hpp"
#include "platform/Engine.hpp"
#include "platform/Random.hpp"
#include "presentation/fx/FireworkSplash.hpp"
#include "presentation/fx/Lightning.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Plays effects through FxManager and steps the engine until they end, watching each instance
// leave its pool and return. EnterFx takes an idle instance, or makes one when none is left, and
// the effect goes back when its lifetime runs out or Exit is called. Tests find the instance
// through Playing, which looks for the active child under the pool's root, so most let one effect
// finish before they start another. The last test covers the queue ObjectPoolQueue by itself,
// without nodes or frames.
void Step(int frames = 1, float dt = 1.0f / 60.0f) {
    for (int i = 0; i < frames; ++i)
        gt::Engine::Step(dt);
}
// Rounds up to whole frames but ignores a remainder below a thousandth of a frame, so float noise
// adds none: 1.5 s gives 90 frames, 1.51 s gives 91.
void StepSeconds(float s) {
    Step(static_cast<int>(s * 60.0f + 0.999f));
}

// The instance handed out last for `id`: the one that is playing under its root.
template <typename T> T* Playing(FxManager& fx, eFxID id) {
    // Returns the first active child, so the answer is only clear while one effect of this id
    // plays. The cast is unchecked: T must be the class that the pool for this id really holds.
    for (const auto& child : fx.PoolRoot(id)->Children())
        if (child->ActiveSelf()) return static_cast<T*>(static_cast<FxBase*>(child->component));
    // Tests check for this before they use the pointer.
    return nullptr;
}

// The manager is given the address of world, so world is declared first and destroyed last.
struct FxTest : ::testing::Test {
    gt::Node world{"World"};
    FxManager fx{&world};
};

} // namespace

TEST_F(FxTest, EveryIdStartsWithTenIdleInstancesUnderItsNamedRoot) {
    ASSERT_EQ(FxManager::Inst, &fx);
    // Runs over the numeric values from 0 to kFxIdCount - 1, so a new id is covered as soon as the
    // count includes it.
    for (int i = 0; i < kFxIdCount; ++i) {
        const auto id = static_cast<eFxID>(i);
        ASSERT_TRUE(fx.HasPool(id)) << Name(id);
        EXPECT_EQ(fx.PoolCount(id), 10);
        EXPECT_EQ(fx.PoolRoot(id)->Name(), "Fx_" + std::string(Name(id)) + " Pool");
        for (const auto& child : fx.PoolRoot(id)->Children())
            EXPECT_FALSE(child->ActiveSelf());
    }
}

TEST_F(FxTest, ASecondInitKeepsOneRootAndTenInstancesPerId) {
    // Taken before the second Init, which must find the existing roots and not add another set.
    const std::size_t roots = fx.Node()->Children().size();
    fx.Init();
    EXPECT_EQ(fx.Node()->Children().size(), roots);
    for (int i = 0; i < kFxIdCount; ++i) {
        const auto id = static_cast<eFxID>(i);
        EXPECT_EQ(fx.PoolCount(id), 10) << Name(id);
        EXPECT_EQ(fx.PoolRoot(id)->Children().size(), 10u) << Name(id);
    }
}

TEST_F(FxTest, AnEleventhSplashIsMadeAndThePoolKeepsIt) {
    for (int i = 0; i < 11; ++i)
        fx.EnterFx(eFxID::FireworkSplash, eColor::Red, {1.0f * i, 2, 0}, 0);
    // Ten came from the pool and the eleventh was made on demand, so nothing is idle while all of
    // them play.
    EXPECT_EQ(fx.PoolCount(eFxID::FireworkSplash), 0);
    EXPECT_EQ(fx.InstanceCount(eFxID::FireworkSplash), 11);
    StepSeconds(1.0f);
    EXPECT_EQ(fx.PoolCount(eFxID::FireworkSplash), 11);
    for (const auto& child : fx.PoolRoot(eFxID::FireworkSplash)->Children())
        EXPECT_FALSE(child->ActiveSelf());

    // Steady play reuses them: no twelfth is made for another round of eleven.
    for (int i = 0; i < 11; ++i)
        fx.EnterFx(eFxID::FireworkSplash, eColor::Blue, {0, 0, 0}, 0);
    EXPECT_EQ(fx.InstanceCount(eFxID::FireworkSplash), 11);
}

TEST_F(FxTest, LifetimeZeroMeansTheTemplatesOwn) {
    const float own = FindFxTemplate("Fx/FireworkSplash")->lifeTime;
    fx.EnterFx(eFxID::FireworkSplash, eColor::Green, {0, 0, 0}, 0);
    FxBase* splash = Playing<FxBase>(fx, eFxID::FireworkSplash);
    ASSERT_NE(splash, nullptr);
    EXPECT_FLOAT_EQ(splash->PlayLength(), own);
    // Stops 0.05 s short of the end, and the next 0.1 s goes the same distance past it, which
    // brackets the lifetime from both sides.
    StepSeconds(own - 0.05f);
    EXPECT_TRUE(splash->_isEnter);
    StepSeconds(0.1f);
    EXPECT_FALSE(splash->_isEnter);
    EXPECT_EQ(fx.PoolCount(eFxID::FireworkSplash), 10);

    fx.EnterFx(eFxID::FireworkSplash, eColor::Green, {0, 0, 0}, 2.0f); // an explicit lifetime wins
    splash = Playing<FxBase>(fx, eFxID::FireworkSplash);
    // With 2 s asked for, the effect must still play at 1.5 s and be over at 2.1 s.
    StepSeconds(1.5f);
    EXPECT_TRUE(splash->_isEnter);
    StepSeconds(0.6f);
    EXPECT_FALSE(splash->_isEnter);
}

TEST_F(FxTest, TheSplashFrameFollowsTheBlockColour) {
    struct Case {
        eColor color;
        float frame;
    };
    // The index is the colour's number plus one, and the frame is that index over seven. Blue is
    // 4, so index 5 and frame 5/7; None is -1 and gives 0; Black is 6 and gives 7/7.
    for (const Case& c : {Case{eColor::Blue, 5.0f / 7.0f}, Case{eColor::None, 0.0f},
                          Case{eColor::Red, 1.0f / 7.0f}, Case{eColor::Black, 1.0f}}) {
        fx.EnterFx(eFxID::FireworkSplash, c.color, {0, 0, 0}, 0);
        auto* s = Playing<FireworkSplash>(fx, eFxID::FireworkSplash);
        ASSERT_NE(s, nullptr);
        EXPECT_FLOAT_EQ(s->startFrame, c.frame);
        EXPECT_FLOAT_EQ(s->index, static_cast<float>(ToInt(c.color) + 1));
        // Lets this splash end, so that Playing finds the next colour's instance and not this one.
        StepSeconds(1.0f);
    }
}

TEST_F(FxTest, ASplashSitsOverTheBlockAndItsSparksFlyOutAndFade) {
    fx.EnterFx(eFxID::FireworkSplash, eColor::Yellow, {3, 4, 0}, 0);
    auto* s = Playing<FireworkSplash>(fx, eFxID::FireworkSplash);
    ASSERT_NE(s, nullptr);
    // The given z of 0 becomes -1, while x and y are kept.
    EXPECT_EQ(s->node->Position(), (gt::Vector3{3, 4, -1}));
    // A reference, so it shows the spark's later state too. The colour and distance below are
    // copied, to keep the starting values for comparison.
    const FxPart& spark = s->parts.front();
    const gt::Color tint = spark.node->sprite->color;
    EXPECT_GT(tint.r, tint.b); // yellow, lightened
    const float startDistance = std::hypot(spark.node->localPosition.x, spark.node->localPosition.y);
    const float startAlpha = tint.a;
    StepSeconds(0.3f);
    const float laterDistance = std::hypot(spark.node->localPosition.x, spark.node->localPosition.y);
    EXPECT_GT(laterDistance, startDistance + 0.4f);
    EXPECT_LT(spark.node->sprite->color.a, startAlpha);
}

TEST_F(FxTest, RotatedEffectsAreTurnedAndGoBackUnturned) {
    fx.EnterFx(eFxID::StripesEffect, gt::Vector3{2, 5, 0}, 90.0f, 0);
    FxBase* stripe = Playing<FxBase>(fx, eFxID::StripesEffect);
    ASSERT_NE(stripe, nullptr);
    EXPECT_FLOAT_EQ(stripe->node->localRotation, 90.0f);
    EXPECT_EQ(stripe->node->Position(), (gt::Vector3{2, 5, -1}));
    StepSeconds(0.2f);
    // The beam sweeps out along its own axis from the liner.
    EXPECT_GT(stripe->parts[0].node->localScale.x, 0.5f);
    StepSeconds(1.0f);
    EXPECT_FALSE(stripe->node->ActiveSelf());
    // A returned instance must carry no turn or offset over to its next use.
    EXPECT_FLOAT_EQ(stripe->node->localRotation, 0.0f);
    EXPECT_EQ(stripe->node->localPosition, (gt::Vector3{0, 0, 0}));
}

TEST_F(FxTest, AVerticalLightningKeepsItsXAndPinsItsEnds) {
    // A fixed seed makes the random offsets the same in each run.
    gt::Random::Seed(7);
    fx.EnterFx(eFxID::Lightning, gt::Vector3{3, 2, 0}, gt::Vector3{3, 6, 0}, 0);
    auto* bolt = Playing<Lightning>(fx, eFxID::Lightning);
    ASSERT_NE(bolt, nullptr);
    // The node stays at the origin, because the points of the line already carry the full
    // coordinates.
    EXPECT_EQ(bolt->node->Position(), (gt::Vector3{0, 0, -1}));
    bool moved = false;
    // Point 4 is an inner one. The two ends are pinned and would not show any movement.
    float previousY = bolt->line.points[4].y;
    for (int frame = 0; frame < 5; ++frame) {
        ASSERT_EQ(bolt->line.positionCount, 10);
        for (int i = 0; i < 10; ++i) {
            EXPECT_FLOAT_EQ(bolt->posList[static_cast<std::size_t>(i)].x, 3.0f);
            EXPECT_FLOAT_EQ(bolt->line.points[static_cast<std::size_t>(i)].x, 3.0f);
            // Along the line, within one unit of its place on it.
            const float onLine = i == 9 ? 6.0f : 2.0f + 0.4f * static_cast<float>(i);
            // Points lie a tenth of the length apart: 4 units give steps of 0.4, so point 4
            // belongs at 3.6. The last is set to the end itself, 6, and not to the 5.6 that the
            // step would give.
            EXPECT_NEAR(bolt->line.points[static_cast<std::size_t>(i)].y, onLine,
                        (i == 0 || i == 9) ? 0.0f : 1.0f);
        }
        EXPECT_EQ(bolt->posList[0], (gt::Vector2{3, 2}));
        EXPECT_EQ(bolt->posList[9], (gt::Vector2{3, 6}));
        Step();
        // One changed frame is enough, so two equal offsets in a row do not fail the test.
        moved = moved || bolt->line.points[4].y != previousY;
        previousY = bolt->line.points[4].y;
    }
    EXPECT_TRUE(moved); // rebuilt with fresh offsets, frame after frame
    // Its segments are drawn along the line: vertical, here.
    EXPECT_NEAR(std::fabs(bolt->segments[0]->localRotation), 90.0f, 30.0f);

    StepSeconds(1.0f);
    EXPECT_FALSE(bolt->_isEnter);
    // A copy, since the bolt goes on existing in its pool after the effect ends and can still be
    // read.
    const gt::Vector3 frozen = bolt->line.points[4];
    Step(3);
    EXPECT_EQ(bolt->line.points[4], frozen); // the flicker ends with the effect
}

TEST_F(FxTest, ExitTwiceChangesNothing) {
    fx.EnterFx(eFxID::PackageExplosion3x3, gt::Vector3{1, 1, 0}, 0.0f, 0);
    FxBase* blast = Playing<FxBase>(fx, eFxID::PackageExplosion3x3);
    ASSERT_NE(blast, nullptr);
    blast->Exit();
    // If this queued the instance again, the count would be 11 and the same object could be handed
    // out twice.
    blast->Exit();
    EXPECT_EQ(fx.PoolCount(eFxID::PackageExplosion3x3), 10);
    StepSeconds(1.5f); // the scheduled exit finds it already back
    EXPECT_EQ(fx.PoolCount(eFxID::PackageExplosion3x3), 10);
}

TEST(FxMissing, AnIdWithoutATemplateShowsNothing) {
    gt::Node world{"World"};
    // Hides a single template and passes other paths on, so only that pool stays empty.
    FxManager fx(&world, [](std::string_view path) -> const FxTemplate* {
        return path == "Fx/StripesEffect" ? nullptr : FindFxTemplate(path);
    });
    EXPECT_FALSE(fx.HasPool(eFxID::StripesEffect));
    EXPECT_NE(fx.PoolRoot(eFxID::StripesEffect), nullptr); // its root is there, empty
    EXPECT_TRUE(fx.PoolRoot(eFxID::StripesEffect)->Children().empty());
    // The three calls use the three overloads of EnterFx, and each has to cope with the missing
    // pool.
    fx.EnterFx(eFxID::StripesEffect, gt::Vector3{1, 1, 0}, 90.0f, 0);
    fx.EnterFx(eFxID::StripesEffect, eColor::Red, {1, 1, 0}, 0);
    fx.EnterFx(eFxID::StripesEffect, gt::Vector3{1, 1, 0}, gt::Vector3{2, 2, 0}, 0);
    EXPECT_EQ(fx.InstanceCount(eFxID::StripesEffect), 0);
    EXPECT_TRUE(fx.PoolRoot(eFxID::StripesEffect)->Children().empty());
    EXPECT_EQ(fx.PoolCount(eFxID::FireworkSplash), 10); // the others are unaffected
}

TEST(FxMissing, AfterReleaseNothingIsShown) {
    gt::Node world{"World"};
    FxManager fx(&world);
    fx.EnterFx(eFxID::FireworkSplash, eColor::Red, {0, 0, 0}, 0); // one still playing
    // Called while a splash is out of its pool. The frames at the end of the test run past the
    // time when its exit would come due.
    fx.Release();
    for (int i = 0; i < kFxIdCount; ++i)
        EXPECT_FALSE(fx.HasPool(static_cast<eFxID>(i)));
    fx.EnterFx(eFxID::FireworkSplash, eColor::Red, {0, 0, 0}, 0);
    EXPECT_EQ(fx.InstanceCount(eFxID::FireworkSplash), 0);
    EXPECT_TRUE(fx.Node()->Children().empty());
    Step(60);
}

TEST(FxMissing, ASecondManagerStaysEmpty) {
    FxManager first;
    FxManager second;
    EXPECT_EQ(FxManager::Inst, &first);
    EXPECT_FALSE(second.HasPool(eFxID::FireworkSplash));
}

TEST(ObjectPoolQueue, FirstInFirstOutAndGrowsWhenFull) {
    int a[40];
    // Starts with room for two, so forty entries force it to grow, and the order has to survive
    // that.
    ObjectPoolQueue<int> q(2);
    EXPECT_EQ(q.GetObject(), nullptr);
    for (int& x : a)
        q.Enqueue(&x);
    EXPECT_EQ(q.Count(), 40);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(q.GetObject(), &a[i]);
    for (int i = 0; i < 10; ++i)
        q.Enqueue(&a[i]); // wraps around the ring
    // Entries 20 to 39 were queued before the ten just added, so they must come out first.
    for (int i = 20; i < 40; ++i)
        EXPECT_EQ(q.GetObject(), &a[i]);
    int destroyed = 0;
    // The counter is also the index expected next. Ten calls in order add up to 10, while a single
    // one out of order adds 100 and spoils the total.
    q.DestroyAll([&](int* p) { destroyed += (p == &a[destroyed]) ? 1 : 100; });
    EXPECT_EQ(destroyed, 10);
    EXPECT_EQ(q.Count(), 0);
}
