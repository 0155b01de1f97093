// The sequence scheduler: handle records, the running chain of this thread, safe
// stops, and the two per-step passes over a world's wait lists, each sequence on
// its root's clock.
#include "platform/Sequence.hpp"

#include "platform/World.hpp"

#include <vector>

namespace gt {
namespace detail {
namespace {

SequenceLists& Sched() {
    return World::Current().sequences;
}

// Handle records, recycled per thread like the frames and returned to the
// system when the thread ends with none in use.
struct StatePool {
    static constexpr std::size_t Chunk = 64;
    SeqState* free = nullptr;
    std::vector<SeqState*> chunks;
    std::size_t inUse = 0;

    ~StatePool() {
        if (inUse != 0) return;
        for (SeqState* c : chunks)
            delete[] c;
    }
    SeqState* Take() {
        if (!free) {
            auto* block = new SeqState[Chunk];
            chunks.push_back(block);
            for (std::size_t i = 0; i < Chunk; ++i) {
                block[i].nextFree = free;
                free = &block[i];
            }
        }
        SeqState* s = free;
        free = s->nextFree;
        ++inUse;
        return s;
    }
    void Give(SeqState* s) {
        s->nextFree = free;
        free = s;
        --inUse;
    }
};
StatePool& States() {
    static thread_local StatePool pool;
    return pool;
}

// The innermost sequence running on this thread; each running sequence links to
// the one it runs inside (an eager start runs a sequence inside its caller).
SeqPromise*& RunningTop() {
    static thread_local SeqPromise* top = nullptr;
    return top;
}

void PushRunning(SeqPromise& p) {
    p.running = true;
    p.runningBelow = RunningTop();
    RunningTop() = &p;
}

void PopRunning(SeqPromise& p) {
    // Sequences run strictly nested, so the one leaving is the innermost.
    if (RunningTop() == &p) RunningTop() = p.runningBelow;
    p.running = false;
    p.runningBelow = nullptr;
}

SeqPromise* PromiseOf(SeqState* s) {
    if (!s || !s->frame) return nullptr;
    return &SeqCoroutine::from_address(s->frame.address()).promise();
}

// The sequence a chain belongs to: walk up through the sequences that made or
// await each frame to one that no living sequence holds.
SeqPromise& RootOf(SeqPromise& p) {
    SeqPromise* r = &p;
    while (SeqPromise* up = PromiseOf(r->parent))
        r = up;
    return *r;
}

// True when a frame of `root`'s chain is running on this thread right now.
bool ChainRunning(SeqPromise& root) {
    for (SeqPromise* e = RunningTop(); e; e = e->runningBelow)
        if (&RootOf(*e) == &root) return true;
    return false;
}

// Stops the chain whose root is `root`: at once when no frame of it runs,
// otherwise at its next wait.
void StopChain(SeqPromise& root) {
    root.ownerLink.Unlink();
    root.owner = nullptr;
    if (ChainRunning(root)) {
        root.stopRequested = true;
        return;
    }
    SeqCoroutine::from_promise(root).destroy();
}

// A frame of a stopped chain has just left the running chain: once none of the
// chain's frames runs any more, the whole chain goes. True when it went.
bool FinishStop(SeqPromise& leaving) {
    SeqPromise& root = RootOf(leaving);
    if (!root.stopRequested || ChainRunning(root)) return false;
    SeqCoroutine::from_promise(root).destroy();
    return true;
}

// Hands `child` to another holder: the sequence that awaits it, or none (an owner).
void SetParent(SeqPromise& child, SeqState* parent);

TimeDomain DomainOf(WaitNode* n) {
    return RootOf(n->handle.promise()).domain;
}

bool IsReady(const World& w, WaitNode* n, TimeDomain d) {
    const int i = static_cast<int>(d);
    const bool laterFrame = n->frameRegistered[i] < w.Clock(d).count;
    switch (n->kind) {
    case WaitNode::Kind::Frame:
        return laterFrame;
    case WaitNode::Kind::Time:
        return laterFrame && w.Clock(d).time >= n->wakeTime[i] - 1e-6;
    case WaitNode::Kind::Condition:
        return laterFrame && n->test(n);
    default:
        return false;
    }
}

void Resume(World& w, WaitNode* n, TimeDomain d) {
    DomainScope domain(w, d);
    n->handle.resume();
}

void DrainReady(World& w) {
    auto& s = w.sequences;
    while (!s.ready.Empty()) {
        auto* n = static_cast<WaitNode*>(s.ready.Front());
        n->Unlink();
        const TimeDomain d = DomainOf(n);
        if (w.Runs(d)) {
            Resume(w, n, d);
        } else {
            // Woken while its clock stands still: it goes on in the first step its clock runs again.
            n->kind = WaitNode::Kind::Frame;
            n->frameRegistered[static_cast<int>(d)] = 0;
            s.waiting.PushBack(n);
        }
    }
}

// Resumes every node of `from` whose clock runs (and, with `testFirst`, whose
// wait is over); the others, and waits registered meanwhile, stay in `from`.
void ResumeAll(World& w, List& from, bool testFirst) {
    List pending;
    pending.Splice(from);
    while (!pending.Empty()) {
        auto* n = static_cast<WaitNode*>(pending.Front());
        n->Unlink();
        const TimeDomain d = DomainOf(n);
        if (w.Runs(d) && (!testFirst || IsReady(w, n, d))) {
            Resume(w, n, d);
        } else {
            from.PushBack(n);
        }
        DrainReady(w);
    }
}

} // namespace

SeqState* AcquireState() {
    SeqState* s = States().Take();
    s->nextFree = nullptr;
    s->refs = 0;
    s->done = false;
    s->ownedByOwner = false;
    s->frame = {};
    return s;
}

void AddRef(SeqState* s) {
    ++s->refs;
}

void Release(SeqState* s) {
    if (--s->refs == 0) States().Give(s);
}

namespace {
void SetParent(SeqPromise& child, SeqState* parent) {
    if (child.parent == parent) return;
    if (parent) AddRef(parent);
    if (child.parent) Release(child.parent);
    child.parent = parent;
}
} // namespace

void MarkDone(SeqState* s) {
    if (s->done) return;
    s->done = true;
    while (!s->waiters.Empty())
        Sched().ready.PushBack(s->waiters.Front());
}

void RegisterWait(WaitNode* node) {
    World& w = World::Current();
    for (int i = 0; i < TimeDomainCount; ++i) {
        const FrameClock& c = w.Clock(static_cast<TimeDomain>(i));
        node->frameRegistered[i] = c.count;
        node->wakeTime[i] = c.time + node->seconds;
    }
    if (node->kind == WaitNode::Kind::EndOfFrame)
        w.sequences.endOfFrame.PushBack(node);
    else
        w.sequences.waiting.PushBack(node);
}

bool PrepareSuspend(SeqCoroutine h) {
    auto& p = h.promise();
    PopRunning(p);
    return !FinishStop(p);
}

void Resumed(SeqCoroutine h) {
    PushRunning(h.promise());
}

SeqPromise::SeqPromise() {
    state = AcquireState();
    AddRef(state);
    state->frame = SeqCoroutine::from_promise(*this);
    domain = World::Current().ActiveDomain();
    // Made inside a running sequence: it belongs to that one until it is started
    // on an owner or awaited elsewhere.
    if (SeqPromise* maker = RunningTop()) {
        parent = maker->state;
        AddRef(parent);
    }
    PushRunning(*this);
}

SeqPromise::~SeqPromise() {
    PopRunning(*this);
    ownerLink.Unlink();
    if (parent) Release(parent);
    state->frame = {};
    MarkDone(state);
    Release(state);
}

Seq SeqPromise::get_return_object() {
    return Seq(SeqCoroutine::from_promise(*this));
}

Seq SeqPromise::get_return_object_on_allocation_failure() {
    return Seq();
}

void SeqPromise::FinalAwaiter::await_suspend(SeqCoroutine h) noexcept {
    auto& p = h.promise();
    PopRunning(p);
    p.finished = true;
    MarkDone(p.state);
    if (FinishStop(p)) return;
    // Owned sequences free themselves; a child is freed by the parent that holds it.
    if (p.owner) h.destroy();
}

} // namespace detail

void SeqHandle::Stop() {
    if (!_s || _s->done || !_s->ownedByOwner || !_s->frame) return;
    detail::StopChain(detail::SeqCoroutine::from_address(_s->frame.address()).promise());
}

void SeqHandle::Awaiter::await_suspend(detail::SeqCoroutine h) {
    if (!detail::PrepareSuspend(h)) return;
    handle = h;
    kind = Kind::Sequence;
    state->waiters.PushBack(this);
}

void SeqHandle::Awaiter::await_resume() noexcept {
    if (handle) detail::Resumed(handle);
}

void Seq::Awaiter::await_suspend(detail::SeqCoroutine h) {
    // The child belongs to the sequence that waits for it from now on.
    detail::SetParent(child.promise(), h.promise().state);
    if (!detail::PrepareSuspend(h)) return;
    handle = h;
    kind = Kind::Sequence;
    child.promise().state->waiters.PushBack(this);
}

void Seq::Awaiter::await_resume() noexcept {
    if (handle) detail::Resumed(handle);
}

SeqHandle SeqOwner::Start(Seq seq) {
    auto h = std::exchange(seq._h, {});
    if (!h) return {};
    auto& p = h.promise();
    SeqHandle handle(p.state);
    if (p.finished) {
        h.destroy();
        return handle;
    }
    detail::SetParent(p, nullptr);
    p.domain = _domain;
    p.owner = this;
    p.state->ownedByOwner = true;
    p.ownerLink.handle = h;
    _running.PushBack(&p.ownerLink);
    return handle;
}

void SeqOwner::StopAll() {
    while (!_running.Empty()) {
        auto* link = static_cast<detail::OwnedLink*>(_running.Front());
        auto h = detail::SeqCoroutine::from_address(link->handle.address());
        detail::StopChain(h.promise()); // takes the link out of the list
    }
}

Seq WhenAll(std::span<const SeqHandle> handles) {
    for (std::size_t i = 0; i < handles.size(); ++i)
        co_await handles[i];
}

void RunSequences(World& world) {
    detail::DrainReady(world);
    detail::ResumeAll(world, world.sequences.waiting, true);
}

void RunEndOfFrame(World& world) {
    detail::ResumeAll(world, world.sequences.endOfFrame, false);
    detail::DrainReady(world);
}

void RunSequences() {
    RunSequences(World::Current());
}

void RunEndOfFrame() {
    RunEndOfFrame(World::Current());
}

} // namespace gt
