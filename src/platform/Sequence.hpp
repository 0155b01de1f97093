// Sequences: game operations that run over several frames, written as C++20
// coroutines. A sequence starts eagerly (calling it runs its body up to the first
// wait), waits with `co_await`, and belongs either to a SeqOwner or to the
// sequence that made it (a child it awaits, alone or with others in WhenAll).
// Stopping an owner (or destroying it) destroys its sequences' frames; a stopped
// sequence never resumes.
//
// Lifetime rules:
//  - `owner.Start(Co(...))` hands the sequence to the owner; the returned handle
//    stays valid after the sequence ends and can be awaited or stopped.
//  - `co_await Co(...)` runs a child that belongs to the awaiting sequence; it is
//    destroyed with its parent. `co_await WhenAll(a, b, ...)` waits for several
//    children or handles at once.
//  - A Seq that is neither started nor awaited is destroyed where it is dropped.
//  - Stopping a sequence while any part of its chain is running (it, or a child
//    it awaits, stopped its own owner) takes effect at the chain's next wait: no
//    running frame is ever destroyed.
//  - A sequence lives and dies on the thread that started it.
// Frames and handles come from per-thread recycling pools (platform/SequencePool),
// so steady play does not allocate.
#pragma once
#include "platform/Frame.hpp"
#include "platform/IntrusiveList.hpp"
#include "platform/SequencePool.hpp"

#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <span>
#include <utility>

namespace gt {

class SeqOwner;
class Seq;

namespace detail {

struct SeqPromise;
using SeqCoroutine = std::coroutine_handle<SeqPromise>;

// A suspended sequence waiting for something; lives inside the coroutine frame,
// so destroying the frame also takes it out of the scheduler.
// The clocks are read when the wait registers, for both domains, because a
// sequence's clock is its root's, which may be settled only after its first wait
// (an eager start runs before the owner takes it).
struct WaitNode : ListNode {
    enum class Kind { Frame, EndOfFrame, Time, Condition, Sequence };
    SeqCoroutine handle;
    Kind kind = Kind::Frame;
    double seconds = 0.0; // Kind::Time
    std::uint64_t frameRegistered[TimeDomainCount] = {};
    double wakeTime[TimeDomainCount] = {};
    bool (*test)(WaitNode*) = nullptr;
};

// Shared record of one sequence, kept alive by handles (and by the sequences it
// made) after its frame is gone.
struct SeqState {
    int refs = 0;
    bool done = false;
    bool ownedByOwner = false;
    std::coroutine_handle<> frame;
    List waiters; // WaitNodes of Kind::Sequence
    SeqState* nextFree = nullptr;
};

SeqState* AcquireState();
void AddRef(SeqState* s);
void Release(SeqState* s);
// Marks a sequence ended and schedules everything that waits for it.
void MarkDone(SeqState* s);

void RegisterWait(WaitNode* node);

struct OwnedLink : ListNode {
    std::coroutine_handle<> handle;
};

// Called by every wait before it suspends: the sequence leaves the running
// chain, and a chain stopped while it ran is destroyed here instead of
// suspending (once none of its frames runs any more). Returns false in that case;
// the caller must then return without touching its awaiter.
bool PrepareSuspend(SeqCoroutine h);
// Called by every wait when its sequence resumes.
void Resumed(SeqCoroutine h);

struct SeqPromise {
    SeqOwner* owner = nullptr;
    OwnedLink ownerLink;
    SeqState* state = nullptr;
    // The sequence this one belongs to (the one that made or awaits it); null for
    // a sequence started on an owner. Held as a state so it never dangles.
    SeqState* parent = nullptr;
    // The running chain of this thread, innermost first.
    SeqPromise* runningBelow = nullptr;
    bool running = false;
    bool stopRequested = false;
    bool finished = false;
    // The clock of a sequence started on an owner: the owner's. Others run on
    // their root's.
    TimeDomain domain = TimeDomain::Game;

    SeqPromise();
    ~SeqPromise();

    Seq get_return_object();
    static Seq get_return_object_on_allocation_failure();
    std::suspend_never initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
        bool await_ready() noexcept { return false; }
        void await_suspend(SeqCoroutine h) noexcept;
        void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { std::terminate(); }

    static void* operator new(std::size_t size) noexcept { return AllocateFrame(size); }
    static void operator delete(void* p, std::size_t size) noexcept { FreeFrame(p, size); }
};

// Base of the simple waits: registers itself and suspends.
struct BasicWait : WaitNode {
    bool await_ready() const noexcept { return false; }
    void await_suspend(SeqCoroutine h) {
        if (!PrepareSuspend(h)) return;
        handle = h;
        RegisterWait(this);
    }
    void await_resume() noexcept { Resumed(handle); }
};

} // namespace detail

// Handle of a started sequence; copyable, valid after the sequence has ended.
class SeqHandle {
public:
    SeqHandle() = default;
    explicit SeqHandle(detail::SeqState* s) : _s(s) {
        if (_s) detail::AddRef(_s);
    }
    SeqHandle(const SeqHandle& o) : SeqHandle(o._s) {}
    SeqHandle(SeqHandle&& o) noexcept : _s(std::exchange(o._s, nullptr)) {}
    SeqHandle& operator=(SeqHandle o) noexcept {
        std::swap(_s, o._s);
        return *this;
    }
    ~SeqHandle() {
        if (_s) detail::Release(_s);
    }

    bool Valid() const { return _s != nullptr; }
    // True once the sequence has ended or was stopped (and for an empty handle).
    bool IsDone() const { return !_s || _s->done; }
    bool IsRunning() const { return !IsDone(); }
    // Stops the sequence if it still runs. Only for sequences started on an owner.
    void Stop();
    void Reset() { *this = SeqHandle(); }

    struct Awaiter : detail::WaitNode {
        detail::SeqState* state = nullptr;
        explicit Awaiter(detail::SeqState* s) : state(s) {
            if (state) detail::AddRef(state);
        }
        Awaiter(Awaiter&& o) noexcept : state(std::exchange(o.state, nullptr)) {}
        ~Awaiter() {
            if (state) detail::Release(state);
        }
        bool await_ready() const noexcept { return !state || state->done; }
        void await_suspend(detail::SeqCoroutine h);
        void await_resume() noexcept;
    };
    Awaiter operator co_await() const { return Awaiter(_s); }

private:
    detail::SeqState* _s = nullptr;
};

// The coroutine type of every sequence.
class [[nodiscard]] Seq {
public:
    using promise_type = detail::SeqPromise;

    Seq() = default;
    explicit Seq(detail::SeqCoroutine h) : _h(h) {}
    Seq(Seq&& o) noexcept : _h(std::exchange(o._h, {})) {}
    Seq& operator=(Seq&& o) noexcept {
        if (this != &o) {
            Destroy();
            _h = std::exchange(o._h, {});
        }
        return *this;
    }
    ~Seq() { Destroy(); }

    bool Finished() const { return !_h || _h.promise().finished; }

    // Awaiting a Seq runs it as a child of the awaiting sequence, to its end.
    struct Awaiter : detail::WaitNode {
        detail::SeqCoroutine child;
        ~Awaiter() {
            if (child) child.destroy();
        }
        Awaiter() = default;
        Awaiter(Awaiter&& o) noexcept : child(std::exchange(o.child, {})) {}
        bool await_ready() const noexcept { return !child || child.promise().finished; }
        void await_suspend(detail::SeqCoroutine h);
        void await_resume() noexcept;
    };
    Awaiter operator co_await() && {
        Awaiter a;
        a.child = std::exchange(_h, {});
        return a;
    }

private:
    friend class SeqOwner;
    void Destroy() {
        if (_h) _h.destroy();
        _h = {};
    }
    detail::SeqCoroutine _h;
};

// Owns sequences; destroys them in StopAll and in its destructor. Its sequences
// run on its clock: game time (stopped while the game is paused) by default.
class SeqOwner {
public:
    explicit SeqOwner(TimeDomain domain = TimeDomain::Game) : _domain(domain) {}
    SeqOwner(const SeqOwner&) = delete;
    SeqOwner& operator=(const SeqOwner&) = delete;
    ~SeqOwner() { StopAll(); }

    SeqHandle Start(Seq seq);
    void StopAll();
    bool HasRunning() const { return !_running.Empty(); }
    TimeDomain Domain() const { return _domain; }

private:
    friend struct detail::SeqPromise;
    detail::List _running;
    TimeDomain _domain;
};

// Waits.
struct NextFrame : detail::BasicWait {
    NextFrame() { kind = Kind::Frame; }
};
struct EndOfFrame : detail::BasicWait {
    EndOfFrame() { kind = Kind::EndOfFrame; }
};
// Waits `seconds` of frame time (always at least to the next frame).
struct Seconds : detail::BasicWait {
    explicit Seconds(double s) {
        kind = Kind::Time;
        seconds = s;
    }
};
// Waits until `cond()` holds; tested once per frame, from the next frame on.
template <typename F> struct UntilWait : detail::BasicWait {
    F cond;
    explicit UntilWait(F f) : cond(std::move(f)) {
        kind = Kind::Condition;
        test = [](detail::WaitNode* n) { return static_cast<bool>(static_cast<UntilWait*>(n)->cond()); };
    }
};
template <typename F> UntilWait<F> Until(F f) {
    return UntilWait<F>(std::move(f));
}

// Waits for every one of several sequences: children (`Seq`, which run side by
// side and belong to the wait) or handles of started sequences, in any mix. It
// ends in the frame the last of them ends; with all of them ended already it
// does not wait at all.
template <typename... S> Seq WhenAll(S... seqs) {
    (co_await std::move(seqs), ...);
}
// The same for a run of handles; the handles must stay where they are until the
// wait ends (an array in the awaiting sequence).
Seq WhenAll(std::span<const SeqHandle> handles);

class World;

// The scheduler's two passes over a world's sequences; the engine calls them once
// per step, in this order around rendering. Tests call them through their frame
// driver; without a world they run the current one.
void RunSequences(World& world);
void RunEndOfFrame(World& world);
void RunSequences();
void RunEndOfFrame();

} // namespace gt
