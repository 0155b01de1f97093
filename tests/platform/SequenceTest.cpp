// Sequences: eager start, every wait, awaiting ended sequences, and stopping
// owners mid-wait (run under AddressSanitizer in the test command).
#include "platform/Sequence.hpp"
#include "platform/Engine.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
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
    *resumed = true;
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
