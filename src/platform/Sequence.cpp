// The sequence scheduler: recycling pools for coroutine frames and handle
// records, the wait lists, and the two per-frame passes.
#include "platform/Sequence.hpp"

#include <array>
#include <new>
#include <vector>

namespace gt {
namespace detail {
namespace {

struct Scheduler {
    List waiting;    // frame, time and condition waits
    List endOfFrame; // end-of-frame waits
    List ready;      // woken by the end of a sequence; resumed in the current pass
};

Scheduler& Sched() {
    static Scheduler s;
    return s;
}

SequenceStats& Stats() {
    static SequenceStats s;
    return s;
}

// Frames are pooled by size in steps of 64 bytes; a class's blocks are never
// returned to the system, so after warm-up starting a sequence costs no allocation.
constexpr std::size_t FrameStep = 64;
constexpr std::size_t FrameClasses = 128;
constexpr std::size_t FramesPerChunk = 16;

struct FreeBlock {
    FreeBlock* next;
};
std::array<FreeBlock*, FrameClasses>& FreeFrames() {
    static std::array<FreeBlock*, FrameClasses> lists{};
    return lists;
}

SeqState*& FreeStates() {
    static SeqState* head = nullptr;
    return head;
}

bool IsReady(WaitNode* n) {
    const bool laterFrame = n->frameRegistered < Frame::Count();
    switch (n->kind) {
    case WaitNode::Kind::Frame:
        return laterFrame;
    case WaitNode::Kind::Time:
        return laterFrame && Frame::Time() >= n->wakeTime - 1e-6;
    case WaitNode::Kind::Condition:
        return laterFrame && n->test(n);
    default:
        return false;
    }
}

void DrainReady() {
    auto& s = Sched();
    while (!s.ready.Empty()) {
        auto* n = static_cast<WaitNode*>(s.ready.Front());
        n->Unlink();
        n->handle.resume();
    }
}

void ResumeAll(List& from, bool testFirst) {
    List pending;
    pending.Splice(from);
    while (!pending.Empty()) {
        auto* n = static_cast<WaitNode*>(pending.Front());
        n->Unlink();
        if (!testFirst || IsReady(n)) {
            n->handle.resume();
        } else {
            Sched().waiting.PushBack(n);
        }
        DrainReady();
    }
}

} // namespace

void* AllocateFrame(std::size_t size) {
    const std::size_t cls = (size + FrameStep - 1) / FrameStep;
    ++Stats().liveFrames;
    if (cls >= FrameClasses) {
        ++Stats().framesAllocatedFromSystem;
        return ::operator new(size);
    }
    auto& head = FreeFrames()[cls];
    if (!head) {
        const std::size_t blockSize = cls * FrameStep;
        auto* chunk = static_cast<unsigned char*>(::operator new(blockSize* FramesPerChunk));
        ++Stats().framesAllocatedFromSystem;
        for (std::size_t i = 0; i < FramesPerChunk; ++i) {
            auto* b = reinterpret_cast<FreeBlock*>(chunk + i * blockSize);
            b->next = head;
            head = b;
        }
    }
    FreeBlock* b = head;
    head = b->next;
    return b;
}

void FreeFrame(void* p, std::size_t size) {
    const std::size_t cls = (size + FrameStep - 1) / FrameStep;
    --Stats().liveFrames;
    if (cls >= FrameClasses) {
        ::operator delete(p);
        return;
    }
    auto* b = static_cast<FreeBlock*>(p);
    b->next = FreeFrames()[cls];
    FreeFrames()[cls] = b;
}

SeqState* AcquireState() {
    auto& head = FreeStates();
    if (!head) {
        constexpr std::size_t chunk = 64;
        auto* block = new SeqState[chunk];
        for (std::size_t i = 0; i < chunk; ++i) {
            block[i].nextFree = head;
            head = &block[i];
        }
    }
    SeqState* s = head;
    head = s->nextFree;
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
    if (--s->refs == 0) {
        s->nextFree = FreeStates();
        FreeStates() = s;
    }
}

void MarkDone(SeqState* s) {
    if (s->done) return;
    s->done = true;
    while (!s->waiters.Empty())
        Sched().ready.PushBack(s->waiters.Front());
}

void RegisterWait(WaitNode* node) {
    node->frameRegistered = Frame::Count();
    if (node->kind == WaitNode::Kind::EndOfFrame)
        Sched().endOfFrame.PushBack(node);
    else
        Sched().waiting.PushBack(node);
}

bool PrepareSuspend(SeqCoroutine h) {
    auto& p = h.promise();
    p.running = false;
    if (p.stopRequested) {
        h.destroy();
        return false;
    }
    return true;
}

SeqPromise::SeqPromise() {
    state = AcquireState();
    AddRef(state);
    state->frame = SeqCoroutine::from_promise(*this);
}

SeqPromise::~SeqPromise() {
    ownerLink.Unlink();
    state->frame = {};
    MarkDone(state);
    Release(state);
}

Seq SeqPromise::get_return_object() {
    return Seq(SeqCoroutine::from_promise(*this));
}

void SeqPromise::FinalAwaiter::await_suspend(SeqCoroutine h) noexcept {
    auto& p = h.promise();
    p.running = false;
    p.finished = true;
    MarkDone(p.state);
    // Owned sequences free themselves; a child is freed by the parent that awaits it.
    if (p.owner || p.stopRequested) h.destroy();
}

void BasicWait::await_resume() noexcept {
    handle.promise().running = true;
}

} // namespace detail

void SeqHandle::Stop() {
    if (!_s || _s->done || !_s->ownedByOwner || !_s->frame) return;
    auto h = detail::SeqCoroutine::from_address(_s->frame.address());
    auto& p = h.promise();
    if (p.running) {
        p.stopRequested = true;
        p.ownerLink.Unlink();
    } else {
        h.destroy();
    }
}

void SeqHandle::Awaiter::await_suspend(detail::SeqCoroutine h) {
    if (!detail::PrepareSuspend(h)) return;
    handle = h;
    kind = Kind::Sequence;
    state->waiters.PushBack(this);
}

void SeqHandle::Awaiter::await_resume() noexcept {
    if (handle) handle.promise().running = true;
}

void Seq::Awaiter::await_suspend(detail::SeqCoroutine h) {
    if (!detail::PrepareSuspend(h)) return;
    handle = h;
    kind = Kind::Sequence;
    child.promise().state->waiters.PushBack(this);
}

void Seq::Awaiter::await_resume() noexcept {
    if (handle) handle.promise().running = true;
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
    p.owner = this;
    p.state->ownedByOwner = true;
    p.ownerLink.handle = h;
    _running.PushBack(&p.ownerLink);
    return handle;
}

void SeqOwner::StopAll() {
    while (!_running.Empty()) {
        auto* link = static_cast<detail::OwnedLink*>(_running.Front());
        link->Unlink();
        auto h = detail::SeqCoroutine::from_address(link->handle.address());
        auto& p = h.promise();
        if (p.running) {
            p.stopRequested = true; // it stopped its own owner: ends at its next wait
        } else {
            h.destroy();
        }
    }
}

void RunSequences() {
    detail::DrainReady();
    detail::ResumeAll(detail::Sched().waiting, true);
}

void RunEndOfFrame() {
    detail::ResumeAll(detail::Sched().endOfFrame, false);
    detail::DrainReady();
}

SequenceStats GetSequenceStats() {
    return detail::Stats();
}

} // namespace gt
