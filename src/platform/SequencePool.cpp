// The per-thread frame pool: size classes of 64 bytes, blocks carved from chunks
// that are kept until the thread ends, free lists held outside the blocks so a
// freed block can be poisoned whole under AddressSanitizer.
#include "platform/SequencePool.hpp"

#include <algorithm>
#include <array>
#include <new>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define GEMTIDE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GEMTIDE_ASAN 1
#endif
#endif

#ifdef GEMTIDE_ASAN
#include <sanitizer/asan_interface.h>
#define GEMTIDE_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define GEMTIDE_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define GEMTIDE_POISON(p, n) ((void)(p), (void)(n))
#define GEMTIDE_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace gt {
namespace {

constexpr std::size_t FrameStep = 64;
constexpr std::size_t FrameClasses = 128; // frames up to 8 KiB are pooled
constexpr std::size_t FramesPerChunk = 16;

std::size_t ClassOf(std::size_t size) {
    return (size + FrameStep - 1) / FrameStep;
}

struct FramePool {
    struct SizeClass {
        std::vector<void*> free; // capacity kept at `total`, so freeing never allocates
        std::size_t total = 0;
    };
    std::array<SizeClass, FrameClasses> classes;
    std::vector<void*> chunks;
    SequenceStats stats;
    bool measuring = false;
    std::size_t measured = 0;

    FramePool() { chunks.reserve(64); }
    ~FramePool() {
        // Frames still alive at thread end (a leaked owner) keep their memory.
        if (stats.liveFrames != 0) return;
        for (std::size_t cls = 1; cls < FrameClasses; ++cls)
            for (void* b : classes[cls].free)
                GEMTIDE_UNPOISON(b, cls * FrameStep);
        for (void* c : chunks)
            ::operator delete(c);
    }

    void Grow(std::size_t cls, std::size_t blocks) {
        const std::size_t blockSize = cls * FrameStep;
        auto* chunk = static_cast<unsigned char*>(::operator new(blockSize* blocks));
        ++stats.framesAllocatedFromSystem;
        chunks.push_back(chunk);
        SizeClass& c = classes[cls];
        c.total += blocks;
        c.free.reserve(c.total);
        for (std::size_t i = 0; i < blocks; ++i) {
            void* b = chunk + (blocks - 1 - i) * blockSize;
            GEMTIDE_POISON(b, blockSize);
            c.free.push_back(b);
        }
    }
};

FramePool& Pool() {
    static thread_local FramePool pool;
    return pool;
}

} // namespace

SequenceStats GetSequenceStats() {
    return Pool().stats;
}

namespace detail {

void* AllocateFrame(std::size_t size) noexcept {
    FramePool& pool = Pool();
    if (pool.measuring) {
        pool.measured = std::max(pool.measured, size);
        return nullptr;
    }
    const std::size_t cls = ClassOf(size);
    ++pool.stats.liveFrames;
    if (cls >= FrameClasses) {
        ++pool.stats.framesAllocatedFromSystem;
        return ::operator new(size); // out of memory ends the program, as any allocation would
    }
    FramePool::SizeClass& c = pool.classes[cls];
    if (c.free.empty()) pool.Grow(cls, FramesPerChunk);
    void* b = c.free.back();
    c.free.pop_back();
    GEMTIDE_UNPOISON(b, cls * FrameStep);
    return b;
}

void FreeFrame(void* p, std::size_t size) noexcept {
    FramePool& pool = Pool();
    const std::size_t cls = ClassOf(size);
    --pool.stats.liveFrames;
    if (cls >= FrameClasses) {
        ::operator delete(p);
        return;
    }
    GEMTIDE_POISON(p, cls * FrameStep);
    pool.classes[cls].free.push_back(p);
}

void BeginFrameMeasure() {
    Pool().measuring = true;
    Pool().measured = 0;
}

std::size_t EndFrameMeasure() {
    Pool().measuring = false;
    return Pool().measured;
}

} // namespace detail

void SequencePool::Reserve(std::size_t count, std::size_t frameBytes) {
    const std::size_t cls = ClassOf(frameBytes);
    if (cls == 0 || cls >= FrameClasses) return; // oversized frames are never pooled
    FramePool& pool = Pool();
    const std::size_t have = pool.classes[cls].free.size();
    if (have < count) pool.Grow(cls, count - have);
}

} // namespace gt
