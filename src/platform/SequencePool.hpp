// Where sequences' coroutine frames come from: recycling pools by size class, one
// set per thread, so steady play allocates nothing and a world stepped on a worker
// thread never shares memory with the main thread's. Under AddressSanitizer a freed
// frame is poisoned, so a use of a stopped sequence's locals is reported.
//
// Lifetime: a frame is returned to the pool of the thread that allocated it; a
// sequence lives and dies on the thread that started it. Blocks are kept for the
// thread's life and returned to the system when the thread ends (when no frame of
// that thread is still alive).
#pragma once
#include <cstddef>

namespace gt {

// Counters of the calling thread's pool, for tests and benchmarks.
struct SequenceStats {
    std::size_t framesAllocatedFromSystem = 0; // chunk and oversized-frame allocations
    std::size_t liveFrames = 0;
};
SequenceStats GetSequenceStats();

namespace detail {

// Null only while a frame is being measured (see SequencePool::Reserve).
void* AllocateFrame(std::size_t size) noexcept;
void FreeFrame(void* p, std::size_t size) noexcept;

void BeginFrameMeasure();
// The frame size seen since BeginFrameMeasure (0 when no frame was asked for).
std::size_t EndFrameMeasure();

} // namespace detail

class SequencePool {
public:
    // Makes sure `count` frames of `frameBytes` are free in the calling thread's pool.
    static void Reserve(std::size_t count, std::size_t frameBytes);

    // Makes sure `count` sequences like the one `make` returns can run at once
    // without allocating. `make` is called once with the pool measuring: the
    // sequence's frame is sized and refused, so its body never runs and its
    // arguments are never copied.
    template <typename Make> static void Reserve(std::size_t count, Make&& make) {
        detail::BeginFrameMeasure();
        { auto probe = make(); }
        Reserve(count, detail::EndFrameMeasure());
    }
};

} // namespace gt
