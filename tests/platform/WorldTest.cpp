// The world object: the two clocks and pausing, work posted from other threads,
// structural changes held to the end of the step, per-world manager slots and
// random streams that never shift each other.
#include "platform/World.hpp"
#include "platform/Behaviour.hpp"
#include "platform/Engine.hpp"
#include "platform/Sequence.hpp"
#include "platform/Tween.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using namespace gt;

namespace {

// A step is a sixtieth of a second, so 15 steps make 0.25 s and 60 make one second; the expected
// times below rest on this.
constexpr float Dt = 1.0f / 60.0f;

void Steps(World& w, int n) {
    for (int i = 0; i < n; ++i)
        Engine::Step(w, Dt);
}

// Both fields grow only when the world calls Update. Dividing the roles this way shows two things:
// `updates` tells whether the domain's clock ran at all, and `seen` tells which clock
// Frame::DeltaTime() read during the call.
struct Counter : Behaviour {
    explicit Counter(TimeDomain d) : Behaviour(d) {}
    void Update() override {
        ++updates;
        seen += Frame::DeltaTime();
    }
    int updates = 0;
    float seen = 0;
};

// Has no end of its own: it counts one per frame until its owner or handle stops it.
Seq Ticks(int* n) {
    for (;;) {
        co_await NextFrame();
        ++*n;
    }
}

// Stores the time of the clock it resumes on, so a caller that presets a negative value can tell
// "still waiting" from any real end time.
Seq WaitsSeconds(double s, double* endedAt) {
    co_await Seconds(s);
    *endedAt = Frame::Time();
}

} // namespace

TEST(World, PausingStopsGameTimeAndLeavesTheInterfaceRunning) {
    World w;
    // Makes `w` the current world, so the starts and tweens below, which name no world, land in
    // the one that Steps() drives.
    WorldScope scope(w);
    SeqOwner game, ui(TimeDomain::Interface);
    Counter gameUpdate(TimeDomain::Game), uiUpdate(TimeDomain::Interface);
    int gameTicks = 0, uiTicks = 0;
    game.Start(Ticks(&gameTicks));
    ui.Start(Ticks(&uiTicks));
    double gameWaitEnded = -1;
    game.Start(WaitsSeconds(0.5, &gameWaitEnded));
    float gameTween = 0, uiTween = 0;
    Tweens::To(&gameTween, 0, 1, 1.0f, Ease::Linear, [&](float v) { gameTween = v; });
    {
        // Tweens::To takes no domain argument; the surrounding scope decides it. The tween made
        // above, outside such a scope, runs on game time.
        DomainScope interfaceCode(TimeDomain::Interface);
        Tweens::To(&uiTween, 0, 1, 1.0f, Ease::Linear, [&](float v) { uiTween = v; });
    }

    Steps(w, 15); // a quarter of a second
    EXPECT_EQ(gameTicks, 15);
    EXPECT_EQ(uiTicks, 15);

    w.SetGamePaused(true);
    Steps(w, 60);
    EXPECT_EQ(gameTicks, 15) << "game sequences stand still";
    EXPECT_EQ(gameUpdate.updates, 15) << "game updates stand still";
    EXPECT_NEAR(gameTween, 0.25f, 1e-4f) << "game tweens stand still";
    EXPECT_NEAR(w.Clock(TimeDomain::Game).time, 0.25, 1e-6);
    EXPECT_LT(gameWaitEnded, 0) << "a game wait of 0.5 s is not over after 0.25 s of game time";
    EXPECT_EQ(uiTicks, 75);
    EXPECT_EQ(uiUpdate.updates, 75);
    // 15 + 60 steps are 1.25 s of interface time, past the tween's one second, so it rests at its
    // end value.
    EXPECT_FLOAT_EQ(uiTween, 1.0f);
    EXPECT_NEAR(uiUpdate.seen, 75 * Dt, 1e-4f); // interface updates read interface time

    w.SetGamePaused(false);
    Steps(w, 15);
    EXPECT_EQ(gameTicks, 30);
    // 90 steps or 1.5 s have passed by now, but only 15 + 15 of them counted for the game: 0.5 s,
    // just enough for the wait.
    EXPECT_NEAR(gameWaitEnded, 0.5, 1e-4) << "the wait ends on game time, not on time passed";
    EXPECT_NEAR(gameTween, 0.5f, 1e-4f);
    EXPECT_NEAR(gameUpdate.seen, 30 * Dt, 1e-4f);
}

TEST(World, AGameSequenceWokenDuringAPauseGoesOnWhenTheGameDoes) {
    World w;
    WorldScope scope(w);
    SeqOwner game, ui(TimeDomain::Interface);
    int popupFrames = 0;
    // Ticks never ends by itself, so only the Stop() below can wake the waiter.
    SeqHandle popup = ui.Start(Ticks(&popupFrames));
    struct Waiter {
        static Seq Run(SeqHandle h, bool* after) {
            co_await h;
            *after = true;
        }
    };
    bool after = false;
    game.Start(Waiter::Run(popup, &after));
    w.SetGamePaused(true);
    Steps(w, 3);
    popup.Stop(); // the popup closes while the game is paused
    // The awaited sequence is over, but its waiter belongs to a game owner. The wake-up is held
    // through these steps, not lost, and the first step after the pause delivers it.
    Steps(w, 3);
    EXPECT_FALSE(after);
    w.SetGamePaused(false);
    Steps(w, 1);
    EXPECT_TRUE(after);
}

TEST(World, PostedWorkRunsAtTheStartOfTheNextStepFromAnyThread) {
    World w;
    // A plain vector without a lock is enough: the workers only post the actions, and the actions
    // run on the thread that steps the world, after the workers are joined.
    std::vector<int> ran;
    std::atomic<int> posted{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&w, &ran, &posted, t] {
            for (int i = 0; i < 100; ++i) {
                // Packs thread and index into one number: thread 2's action 37 gives 2037. With i
                // below 100, v / 1000 gives the thread back.
                w.Post([&ran, t, i] { ran.push_back(t * 1000 + i); });
                ++posted;
            }
        });
    for (auto& th : threads)
        th.join();
    EXPECT_TRUE(ran.empty()) << "nothing runs before the world's step";

    std::size_t seenBySequence = 0;
    struct Probe {
        static Seq Run(std::vector<int>* ran, std::size_t* seen) {
            co_await NextFrame();
            *seen = ran->size();
        }
    };
    SeqOwner owner;
    {
        // The world has to be current only while the sequence starts; Steps() is handed the world
        // itself.
        WorldScope scope(w);
        owner.Start(Probe::Run(&ran, &seenBySequence));
    }
    Steps(w, 1);
    ASSERT_EQ(ran.size(), 400u);
    // The probe resumes in this same step, so it would have seen 0 if sequences ran ahead of
    // posted work.
    EXPECT_EQ(seenBySequence, 400u) << "posted work runs before the step's sequences";
    // Each thread's actions keep their order.
    for (int t = 0; t < 4; ++t) {
        // Below the smallest value, so that thread 0's first action, 0, passes the strict
        // comparison.
        int last = -1;
        for (int v : ran)
            if (v / 1000 == t) {
                EXPECT_GT(v, last);
                last = v;
            }
    }
}

TEST(World, StructuralChangesWaitForTheEndOfTheStep) {
    World w;
    WorldScope scope(w);
    std::vector<std::string> log;
    w.Defer([&] { log.push_back("outside a step: at once"); });
    ASSERT_EQ(log.size(), 1u);

    struct Asks {
        static Seq Run(World* w, std::vector<std::string>* log) {
            co_await NextFrame();
            // Captures the pointers by value: the change runs after the sequence has logged its
            // last line, when references to its parameters could dangle.
            w->Defer([w, log] {
                log->push_back("change");
                // Asked for while changes are being carried out, this one still runs in the same
                // step, after the change that asked.
                w->Defer([log] { log->push_back("change it asked for"); });
            });
            log->push_back("sequence goes on");
            co_await EndOfFrame();
            log->push_back("end of frame");
        }
    };
    SeqOwner owner;
    owner.Start(Asks::Run(&w, &log));
    Steps(w, 1);
    EXPECT_EQ(log, (std::vector<std::string>{"outside a step: at once", "sequence goes on", "end of frame",
                                             "change", "change it asked for"}));
}

namespace {
// `Inst` is one static, but what it holds depends on the current world. A manager must therefore
// be built and destroyed with the same world in scope, or it would claim one slot and leave a
// stale pointer in it.
struct Manager {
    static inline WorldSlot<Manager> Inst;
    Manager() {
        // The first manager of a world keeps the slot; a later one leaves it alone, and the
        // destructor's check keeps that later one from clearing it.
        if (!Inst) Inst = this;
    }
    ~Manager() {
        if (Inst == this) Inst = nullptr;
    }
    int id = 0;
};
} // namespace

TEST(World, EachWorldHasItsOwnManagers) {
    World a, b;
    {
        WorldScope scope(a);
        Manager m;
        m.id = 1;
        {
            WorldScope inner(b);
            EXPECT_EQ(Manager::Inst, nullptr);
            // Destroyed before `inner`, so its destructor still sees the slot of `b` and empties
            // that one.
            Manager n;
            n.id = 2;
            EXPECT_EQ(Manager::Inst->id, 2);
        }
        EXPECT_EQ(Manager::Inst, &m);
        EXPECT_EQ((*Manager::Inst).id, 1);
    }
}

TEST(World, RandomStreamsNeverShiftEachOther) {
    World a, b;
    a.random.SeedAll(42);
    b.random.SeedAll(42);
    // `b` makes none of these draws. If the streams shared a generator, the rules numbers compared
    // below would drift apart.
    for (int i = 0; i < 1000; ++i)
        (void)a.random.presentation.Range(0, 100); // effects draw a lot in one world
    (void)a.random.bot.Next();
    (void)a.random.ads.Next();
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(a.random.rules.Range(0, 1 << 30), b.random.rules.Range(0, 1 << 30));
    // The streams of one seed are different streams.
    RandomStreams s;
    s.SeedAll(7);
    EXPECT_NE(s.rules.Next(), s.presentation.Next());
}
