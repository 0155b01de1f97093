// The window's logical clock and its loop: measured frame times of any display
// become whole 1/60 s steps (at most four a frame, the rest dropped), and the
// window runs exactly those steps, draws once per frame and hands input to the
// next step, so a window game is a function of its steps, not of frame timing.
#include "platform/FixedStep.hpp"
#include "platform/Engine.hpp"
#include "platform/Input.hpp"
#include "platform/Sequence.hpp"
#include "platform/World.hpp"
#include "platform/sdl/SdlBackend.hpp"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <numeric>
#include <vector>

using gt::FixedStep;

TEST(FixedStep, MeasuredFrameTimesBecomeWholeSteps) {
    struct Case {
        const char* name;
        double frameSeconds;
        int frames;
        int expectedSteps;
    };
    const double s = FixedStep::DefaultStep;
    const Case cases[] = {
        {"60 Hz", s, 600, 600},
        {"60 Hz with a wobbly refresh", 0, 600, 600}, // alternating +-0.3 ms, below
        {"30 Hz", 2 * s, 300, 600},
        {"144 Hz", 1.0 / 144.0, 1440, 600},
        {"20 Hz: three steps a frame", 3 * s, 200, 600},
        {"a 10 Hz machine: four a frame, then it slows", 6 * s, 100, 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FixedStep clock;
        int total = 0, most = 0;
        for (int f = 0; f < c.frames; ++f) {
            const double dt = c.frameSeconds > 0 ? c.frameSeconds : s + (f % 2 ? 0.0003 : -0.0003);
            const int n = clock.Advance(dt);
            total += n;
            most = std::max(most, n);
        }
        EXPECT_EQ(total, c.expectedSteps);
        EXPECT_LE(most, FixedStep::DefaultMaxSteps);
        EXPECT_LT(clock.Pending(), s);
    }
}

TEST(FixedStep, AHitchRunsAtMostFourStepsAndDropsTheRest) {
    FixedStep clock;
    EXPECT_EQ(clock.Advance(2.0), 4); // a two-second stall (a debugger, a swap storm)
    EXPECT_NEAR(clock.Dropped(), 2.0 - 4 * FixedStep::DefaultStep, 0.02);
    EXPECT_EQ(clock.Advance(FixedStep::DefaultStep), 1) << "back to one step a frame at once";
    EXPECT_EQ(clock.Advance(0), 0);
    EXPECT_EQ(clock.Advance(-1), 0);
    clock.Advance(0.01);
    clock.Reset();
    EXPECT_EQ(clock.Pending(), 0);
}

namespace {

// The window on SDL's dummy video driver, its clock driven by the test.
class WindowLoop : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        gt::SdlBackend::Options o;
        o.vsync = false;
        // Every drawn frame takes two steps' time (a 30 Hz display); sleeping costs nothing.
        o.clock = [this] { return frameClock++ * 2 * FixedStep::DefaultStep; };
        o.sleep = [](double) {};
        scope = std::make_unique<gt::WorldScope>(world);
        backend = std::make_unique<gt::SdlBackend>(o);
        if (!backend->Ok()) GTEST_SKIP() << "no SDL window on this machine";
    }
    void TearDown() override {
        backend.reset();
        scope.reset();
    }
    gt::World world;
    std::unique_ptr<gt::WorldScope> scope;
    std::unique_ptr<gt::SdlBackend> backend;
    int frameClock = 0;
};

gt::Seq CountEndOfFrames(int* n) {
    for (;;) {
        co_await gt::EndOfFrame();
        ++*n;
    }
}

} // namespace

TEST_F(WindowLoop, RunsWholeStepsDrawsOncePerFrameAndHandsInputToTheNextStep) {
    // A 30 Hz display: two steps per drawn frame.
    int beforeSteps = 0, endOfFrames = 0, frames = 0;
    std::vector<int> downsSeen;
    gt::SeqOwner owner;
    owner.Start(CountEndOfFrames(&endOfFrames));
    backend->Run(
        [&] {
            ++beforeSteps;
            downsSeen.push_back(gt::Input::PointerDown() ? 1 : 0);
            if (beforeSteps % 2 == 0) {
                // The last step of a frame; a press arriving now belongs to the step after.
                ++frames;
                SDL_Event e{};
                e.type = SDL_MOUSEBUTTONDOWN;
                e.button.button = SDL_BUTTON_LEFT;
                e.button.x = 10;
                e.button.y = 10;
                if (frames == 3) SDL_PushEvent(&e);
                if (frames == 10) backend->Quit();
            }
        },
        {});
    EXPECT_EQ(backend->StepsRun(), 20u);
    EXPECT_EQ(backend->FramesRun(), 10u);
    EXPECT_EQ(beforeSteps, 20);
    EXPECT_EQ(endOfFrames, 20) << "end-of-frame waits run once per step";
    EXPECT_EQ(world.Clock(gt::TimeDomain::Game).count, 20u);
    EXPECT_NEAR(world.Clock(gt::TimeDomain::Game).time, 20 * FixedStep::DefaultStep, 1e-4);
    // The press pushed during frame 3 is seen by exactly one step, the first of frame 4.
    ASSERT_EQ(downsSeen.size(), 20u);
    EXPECT_EQ(std::accumulate(downsSeen.begin(), downsSeen.end(), 0), 1);
    EXPECT_EQ(downsSeen[6], 1);
}

// The first pass of the loop steps and draws at once, before a step's time has passed; the
// steps after it keep the clock's pace.
TEST(WindowLoopStart, TheFirstStepAndFrameDoNotWaitForTheClock) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    gt::World world;
    gt::WorldScope scope(world);
    double now = 0;
    int sleeps = 0;
    gt::SdlBackend::Options o;
    o.vsync = false;
    o.clock = [&now] { return now; };
    // Every sleep lasts exactly one step, however long the pass took.
    o.sleep = [&now, &sleeps](double) {
        ++sleeps;
        now += FixedStep::DefaultStep;
    };
    gt::SdlBackend backend(o);
    if (!backend.Ok()) GTEST_SKIP() << "no SDL window on this machine";
    std::vector<int> sleepsBeforeStep;
    backend.Run(
        [&] {
            sleepsBeforeStep.push_back(sleeps);
            if (sleepsBeforeStep.size() == 3) backend.Quit();
        },
        {});
    // No sleep before the first step; one step's sleep before each of the others.
    EXPECT_EQ(sleepsBeforeStep, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(backend.FramesDrawn(), 3u);
}

// A frame rate cap below the step rate draws on some steps only; every step still runs.
TEST(WindowLoopCap, DrawsAtMostTheCappedRateAndStillRunsEveryStep) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    gt::World world;
    gt::WorldScope scope(world);
    for (const int cap : {0, 20, 45}) {
        SCOPED_TRACE(cap);
        int clockReads = 0;
        gt::SdlBackend::Options o;
        o.vsync = false;
        o.maxFps = cap;
        // A 60 Hz display: one step's time per pass of the loop.
        o.clock = [&clockReads] { return clockReads++ * FixedStep::DefaultStep; };
        o.sleep = [](double) {};
        gt::SdlBackend backend(o);
        if (!backend.Ok()) GTEST_SKIP() << "no SDL window on this machine";
        int steps = 0;
        backend.Run(
            [&] {
                if (++steps == 120) backend.Quit();
            },
            {});
        EXPECT_EQ(backend.StepsRun(), 120u);
        EXPECT_EQ(backend.FramesRun(), 120u);
        const double expected = cap == 0 ? 120.0 : 120.0 * cap / 60.0; // two seconds of frames
        EXPECT_NEAR(static_cast<double>(backend.FramesDrawn()), expected, 1.0);
    }
}

namespace {
SDL_Event WindowEvent(Uint8 kind) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = kind;
    return e;
}
} // namespace

// The window hidden and shown again while it is being set up (SDL does it when it recreates the
// window for OpenGL) pauses nothing; the player leaving once the game is on the screen does.
TEST_F(WindowLoop, OnlyFocusLostAfterTheFirstFrameReachesTheGame) {
    for (const Uint8 kind : {SDL_WINDOWEVENT_SHOWN, SDL_WINDOWEVENT_HIDDEN, SDL_WINDOWEVENT_SHOWN,
                             SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_FOCUS_GAINED}) {
        SDL_Event e = WindowEvent(kind);
        SDL_PushEvent(&e);
    }
    std::vector<int> lostAt;
    int steps = 0;
    backend->Run(
        [&] {
            ++steps;
            if (gt::Input::FocusLost()) lostAt.push_back(steps);
            if (steps == 6) {
                SDL_Event e = WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
                SDL_PushEvent(&e);
            }
            if (steps == 12) backend->Quit();
        },
        {});
    // Two steps a frame: the loss pushed during step 6 is seen by the first step of the next frame.
    EXPECT_EQ(lostAt, std::vector<int>{7});
}
