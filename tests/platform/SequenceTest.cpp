// Sequences: eager start, every wait, awaiting ended sequences, waiting for
// several at once, stopping owners mid-wait and from inside running chains, and
// the frame pool (run under AddressSanitizer in the test command).
#include "platform/Sequence.hpp"
#include "platform/Engine.hpp"
#include "platform/Log.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <span>
#include <string>
#include <thread>
#include <vector>

using namespace gt;

namespace {

void Step(int frames = 1, float dt = 1.0f / 60.0f) {
    for (int i = 0; i < frames; ++i)
        Engine::Step(dt);
}

Seq Record(std::vector<std::string>* log) {
    log->push_back("start");
    co_await NextFrame();
    log->push_back("frame");
    co_await Seconds(0.5);
    log->push_back("seconds");
    co_await EndOfFrame();
    log->push_back("endOfFrame");
}

Seq Immediate(int* n) {
    ++*n;
    co_return;
}

Seq WaitFlag(const bool* flag, int* resumedAt) {
    co_await Until([flag] { return *flag; });
    *resumedAt = static_cast<int>(Frame::Count());
}

Seq Child(std::vector<std::string>* log) {
    co_await NextFrame();
    log->push_back("child");
}

Seq Parent(std::vector<std::string>* log) {
    co_await Child(log);
    log->push_back("parent");
}

struct Tracker {
    explicit Tracker(int* alive) : alive(alive) { ++*alive; }
    ~Tracker() { --*alive; }
    int* alive;
};

Seq Holding(int* alive, bool* resumed) {
    Tracker t(alive);
    co_await Seconds(10);
    if (resumed) *resumed = true;
}

Seq HoldingParent(int* alive, bool* resumed) {
    Tracker t(alive);
    co_await Holding(alive, resumed);
    *resumed = true;
}

Seq AwaitHandle(SeqHandle h, int* after) {
    co_await h;
    ++*after;
}

} // namespace

TEST(Sequence, StartsEagerlyAndWalksEveryWait) {
    std::vector<std::string> log;
    SeqOwner owner;
    SeqHandle h = owner.Start(Record(&log));
    ASSERT_EQ(log, std::vector<std::string>{"start"}); // ran inside the call
    Step();
    EXPECT_EQ(log.back(), "frame");
    Step(20); // 1/3 s: not yet
    EXPECT_EQ(log.back(), "frame");
    Step(11); // past 0.5 s; the end-of-frame wait finishes in the same frame
    EXPECT_EQ(log.back(), "endOfFrame");
    EXPECT_TRUE(h.IsDone());
}

TEST(Sequence, FinishedInsideTheCallIsDoneAndAwaitable) {
    int n = 0, after = 0;
    SeqOwner owner;
    SeqHandle h = owner.Start(Immediate(&n));
    EXPECT_EQ(n, 1);
    EXPECT_TRUE(h.IsDone());
    owner.Start(AwaitHandle(h, &after));
    EXPECT_EQ(after, 1); // no frame needed to await an ended sequence
}

TEST(Sequence, ConditionIsTestedFromTheNextFrame) {
    bool flag = true;
    int at = -1;
    SeqOwner owner;
    const auto start = Frame::Count();
    owner.Start(WaitFlag(&flag, &at));
    EXPECT_EQ(at, -1);
    Step();
    EXPECT_EQ(at, static_cast<int>(start + 1));

    flag = false;
    at = -1;
    owner.Start(WaitFlag(&flag, &at));
    Step(3);
    EXPECT_EQ(at, -1);
    flag = true;
    Step();
    EXPECT_NE(at, -1);
}

TEST(Sequence, ParentResumesInTheFrameItsChildEnds) {
    std::vector<std::string> log;
    SeqOwner owner;
    SeqHandle h = owner.Start(Parent(&log));
    EXPECT_TRUE(log.empty());
    Step();
    EXPECT_EQ(log, (std::vector<std::string>{"child", "parent"}));
    EXPECT_TRUE(h.IsDone());
}

TEST(Sequence, AwaitingARunningHandleResumesWhenItEnds) {
    std::vector<std::string> log;
    int after = 0;
    SeqOwner owner;
    SeqHandle child = owner.Start(Child(&log));
    owner.Start(AwaitHandle(child, &after));
    EXPECT_EQ(after, 0);
    Step();
    EXPECT_EQ(after, 1);
}

TEST(Sequence, StoppingOrDestroyingTheOwnerReleasesFramesAndNeverResumes) {
    int alive = 0;
    bool resumed = false;
    {
        auto owner = std::make_unique<SeqOwner>();
        SeqHandle h = owner->Start(HoldingParent(&alive, &resumed));
        EXPECT_EQ(alive, 2);
        Step();
        owner->StopAll();
        EXPECT_EQ(alive, 0);
        EXPECT_TRUE(h.IsDone());
        owner->Start(HoldingParent(&alive, &resumed));
        EXPECT_EQ(alive, 2);
        owner.reset(); // destroying the owner while parent and child wait
        EXPECT_EQ(alive, 0);
    }
    Step(700); // well past the ten-second waits
    EXPECT_FALSE(resumed);
}

TEST(Sequence, HandleStopEndsOneSequenceAndWakesItsWaiters) {
    int alive = 0, after = 0;
    bool resumed = false;
    SeqOwner owner;
    SeqHandle h = owner.Start(Holding(&alive, &resumed));
    owner.Start(AwaitHandle(h, &after));
    h.Stop();
    EXPECT_EQ(alive, 0);
    Step();
    EXPECT_EQ(after, 1);
    EXPECT_FALSE(resumed);
}

namespace {
Seq StopsItsOwner(SeqOwner* owner, int* alive, bool* resumed) {
    Tracker t(alive);
    co_await NextFrame();
    owner->StopAll(); // stops this very sequence: it ends at its next wait
    co_await NextFrame();
    *resumed = true;
}
} // namespace

TEST(Sequence, StoppingTheRunningSequenceTakesEffectAtItsNextWait) {
    int alive = 0;
    bool resumed = false;
    SeqOwner owner;
    owner.Start(StopsItsOwner(&owner, &alive, &resumed));
    Step();
    EXPECT_EQ(alive, 0);
    Step(2);
    EXPECT_FALSE(resumed);
}

TEST(Sequence, SteadyStartsReuseFrames) {
    std::vector<std::string> log;
    log.reserve(64);
    SeqOwner owner;
    for (int i = 0; i < 4; ++i) {
        owner.Start(Parent(&log));
        Step();
    }
    const auto before = GetSequenceStats().framesAllocatedFromSystem;
    for (int i = 0; i < 8; ++i) {
        owner.Start(Parent(&log));
        Step();
    }
    EXPECT_EQ(GetSequenceStats().framesAllocatedFromSystem, before);
}

// ---- stops from inside a running chain ----
//
// The shape of "the result popup's exit button ends the game": a sequence of an
// owner waits for a child (or a grandchild, or several at once), and the child
// stops that very owner while it runs. The running frames must survive until the
// chain's next wait; then the whole chain goes, its locals released.

namespace {

enum class StopBy { StopAll, HandleStop, DestroyOwner };

struct StopProbe {
    std::unique_ptr<SeqOwner> owner = std::make_unique<SeqOwner>();
    SeqHandle root;
    StopBy by = StopBy::StopAll;
    int alive = 0;
    std::vector<std::string> log;

    void StopNow() {
        switch (by) {
        case StopBy::StopAll:
            owner->StopAll();
            break;
        case StopBy::HandleStop:
            root.Stop();
            break;
        case StopBy::DestroyOwner:
            owner.reset();
            break;
        }
    }
};

// Stops the owner after a frame, then keeps using its own locals until its next wait.
Seq StoppingChild(StopProbe* p, bool waitAfterStop) {
    Tracker t(&p->alive);
    std::string mine = "child";
    co_await NextFrame();
    p->StopNow();
    p->log.push_back(mine + " ran on after the stop");
    if (waitAfterStop) co_await NextFrame();
    p->log.push_back(mine + " reached its end");
}

Seq MiddleOf(StopProbe* p, bool waitAfterStop) {
    Tracker t(&p->alive);
    co_await StoppingChild(p, waitAfterStop);
    p->log.push_back("middle resumed");
}

Seq ParentOf(StopProbe* p, int depth, bool waitAfterStop) {
    Tracker t(&p->alive);
    if (depth == 1)
        co_await StoppingChild(p, waitAfterStop);
    else
        co_await MiddleOf(p, waitAfterStop);
    p->log.push_back("parent resumed");
}

Seq WaitsForSeveral(StopProbe* p) {
    Tracker t(&p->alive);
    co_await WhenAll(Holding(&p->alive, nullptr), StoppingChild(p, true));
    p->log.push_back("parent resumed");
}

} // namespace

TEST(Sequence, StoppingTheOwnerFromInsideAnAwaitedChildEndsTheChainAtItsNextWait) {
    struct Case {
        const char* name;
        StopBy by;
        int depth; // 1: the child stops; 2: a grandchild; 0: a child awaited with another in WhenAll
        bool waitAfterStop;
    };
    const Case cases[] = {
        {"child, StopAll", StopBy::StopAll, 1, true},
        {"child, handle", StopBy::HandleStop, 1, true},
        {"child, owner destroyed", StopBy::DestroyOwner, 1, true},
        {"grandchild, StopAll", StopBy::StopAll, 2, true},
        {"grandchild, owner destroyed", StopBy::DestroyOwner, 2, true},
        {"child ends right after the stop", StopBy::StopAll, 1, false},
        {"grandchild ends right after the stop", StopBy::HandleStop, 2, false},
        {"one of several awaited at once", StopBy::StopAll, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StopProbe p;
        p.by = c.by;
        p.root = p.owner->Start(c.depth == 0 ? WaitsForSeveral(&p) : ParentOf(&p, c.depth, c.waitAfterStop));
        EXPECT_GT(p.alive, 0);
        Step(); // the child stops the owner inside this frame
        std::vector<std::string> expected{"child ran on after the stop"};
        if (!c.waitAfterStop) expected.push_back("child reached its end"); // no wait in between
        EXPECT_EQ(p.log, expected);
        EXPECT_EQ(p.alive, 0) << "the chain is released at its next wait";
        EXPECT_TRUE(p.root.IsDone());
        Step(3);
        EXPECT_EQ(p.log, expected) << "a stopped chain never resumes";
    }
}

TEST(Sequence, StoppingAnotherOwnerFromARunningSequenceIsImmediate) {
    int alive = 0, afterOther = 0;
    bool resumed = false;
    SeqOwner mine, other;
    SeqHandle waiting = other.Start(HoldingParent(&alive, &resumed));
    mine.Start(AwaitHandle(waiting, &afterOther));
    struct Stopper {
        static Seq Run(SeqOwner* o, int* alive, int* seenAlive) {
            co_await NextFrame();
            o->StopAll();
            *seenAlive = *alive; // the other owner's frames are gone already
        }
    };
    int seenAlive = -1;
    mine.Start(Stopper::Run(&other, &alive, &seenAlive));
    Step();
    EXPECT_EQ(seenAlive, 0);
    EXPECT_EQ(afterOther, 1); // waiters of the stopped sequence were woken
    EXPECT_FALSE(resumed);
}

// ---- waiting for several sequences ----

namespace {
Seq WaitFrames(int frames, std::vector<std::string>* log, std::string name) {
    for (int i = 0; i < frames; ++i)
        co_await NextFrame();
    log->push_back(name);
}

Seq AllOf(std::vector<std::string>* log, SeqHandle h) {
    co_await WhenAll(WaitFrames(3, log, "a"), h, WaitFrames(1, log, "b"));
    log->push_back("all");
}

Seq AllOfSpan(std::span<const SeqHandle> hs, std::vector<std::string>* log) {
    co_await WhenAll(hs);
    log->push_back("all");
}
} // namespace

TEST(Sequence, WhenAllEndsInTheFrameTheLastEnds) {
    std::vector<std::string> log;
    SeqOwner owner;
    SeqHandle started = owner.Start(WaitFrames(2, &log, "handle"));
    SeqHandle all = owner.Start(AllOf(&log, started));
    Step(2);
    EXPECT_EQ(log, (std::vector<std::string>{"b", "handle"}));
    Step();
    EXPECT_EQ(log, (std::vector<std::string>{"b", "handle", "a", "all"}));
    EXPECT_TRUE(all.IsDone());

    // Everything over already: no wait at all.
    log.clear();
    const SeqHandle done[] = {started, all};
    owner.Start(AllOfSpan(done, &log));
    EXPECT_EQ(log, std::vector<std::string>{"all"});

    // A run of handles, one of them still going.
    log.clear();
    const SeqHandle mixed[] = {started, owner.Start(WaitFrames(2, &log, "late"))};
    owner.Start(AllOfSpan(mixed, &log));
    Step();
    EXPECT_TRUE(log.empty());
    Step();
    EXPECT_EQ(log, (std::vector<std::string>{"late", "all"}));
}

TEST(Sequence, StoppingAWhenAllStopsItsChildren) {
    int alive = 0;
    bool resumed = false;
    SeqOwner owner;
    struct Both {
        static Seq Run(int* alive, bool* resumed) {
            co_await WhenAll(Holding(alive, resumed), Holding(alive, resumed));
            *resumed = true;
        }
    };
    owner.Start(Both::Run(&alive, &resumed));
    EXPECT_EQ(alive, 2);
    owner.StopAll();
    EXPECT_EQ(alive, 0);
    Step(700);
    EXPECT_FALSE(resumed);
}

// ---- the frame pool ----

namespace {
struct Big {
    char bytes[1500] = {};
};
Seq BigFrame(int* bodies) {
    Big big;
    ++*bodies;
    co_await NextFrame();
    big.bytes[0] = 1;
}
} // namespace

TEST(Sequence, ReserveSizesTheFramesWithoutRunningTheBodyAndStartsAllocateNothing) {
    int bodies = 0;
    SequencePool::Reserve(40, [&] { return BigFrame(&bodies); });
    EXPECT_EQ(bodies, 0) << "measuring a frame must not run its body";
    const auto before = GetSequenceStats().framesAllocatedFromSystem;
    {
        SeqOwner owner;
        for (int i = 0; i < 40; ++i)
            owner.Start(BigFrame(&bodies));
        EXPECT_EQ(bodies, 40);
    }
    EXPECT_EQ(GetSequenceStats().framesAllocatedFromSystem, before);
}

TEST(Sequence, EachThreadHasItsOwnFramePool) {
    const SequenceStats mainBefore = GetSequenceStats();
    SequenceStats workerDuring{}, workerAfter{};
    std::thread worker([&] {
        int n = 0;
        Seq s = Immediate(&n); // ends inside the call; the frame waits for `s`
        workerDuring = GetSequenceStats();
        s = Seq();
        workerAfter = GetSequenceStats();
    });
    worker.join();
    EXPECT_EQ(workerDuring.liveFrames, 1u);
    EXPECT_EQ(workerDuring.framesAllocatedFromSystem, 1u); // a fresh pool grew once
    EXPECT_EQ(workerAfter.liveFrames, 0u);
    EXPECT_EQ(GetSequenceStats().liveFrames, mainBefore.liveFrames);
    EXPECT_EQ(GetSequenceStats().framesAllocatedFromSystem, mainBefore.framesAllocatedFromSystem);
}

#if defined(__SANITIZE_ADDRESS__)
#define GEMTIDE_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GEMTIDE_TEST_ASAN 1
#endif
#endif

#ifdef GEMTIDE_TEST_ASAN
namespace {
// Leaks the address of one of its locals, as a callback kept past the sequence would.
Seq LeaksALocal(volatile int** out) {
    volatile int local = 42;
    *out = &local;
    co_await Seconds(10);
    local = 0;
}

int ReadAfterStop() {
    volatile int* leaked = nullptr;
    {
        SeqOwner owner;
        owner.Start(LeaksALocal(&leaked));
    } // the owner goes: the frame returns to the pool
    return *leaked;
}
} // namespace
#endif

TEST(SequenceDeathTest, UsingAStoppedSequencesLocalsIsReported) {
#ifdef GEMTIDE_TEST_ASAN
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(ReadAfterStop(), "use-after-poison");
#else
    GTEST_SKIP() << "only the AddressSanitizer build can see a use of a freed frame";
#endif
}

// ---- the log from several threads ----

TEST(Log, LinesFromManyThreadsArriveWhole) {
    std::vector<std::string> lines;
    LogSink previous = SetLogSink([&](LogKind, std::string_view t) { lines.emplace_back(t); });
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 500; ++i)
                Log("thread {} line {}", t, i);
        });
    for (auto& th : threads)
        th.join();
    SetLogSink(std::move(previous));
    ASSERT_EQ(lines.size(), 2000u);
    for (const std::string& l : lines)
        ASSERT_EQ(l.rfind("thread ", 0), 0u) << l;
}
