// Replaces the global allocation functions for the whole test program, and
// wraps SDL's allocator (the software renderer's temporary surfaces come from
// there); both count only between allocations::Start and allocations::Stop.
#include "AllocationCounter.hpp"

#include <SDL.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<bool> g_counting{false};
std::atomic<long> g_allocations{0};

// Where a debugger breaks to see who allocated.
[[gnu::noinline]] void Counted() {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
}

void* Allocate(std::size_t n) {
    if (g_counting.load(std::memory_order_relaxed)) Counted();
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
} // namespace

void* operator new(std::size_t n) {
    return Allocate(n);
}
void* operator new[](std::size_t n) {
    return Allocate(n);
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    try {
        return Allocate(n);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    try {
        return Allocate(n);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}

namespace {
SDL_malloc_func g_sdlMalloc = nullptr;
SDL_calloc_func g_sdlCalloc = nullptr;
SDL_realloc_func g_sdlRealloc = nullptr;
SDL_free_func g_sdlFree = nullptr;

void* SDLCALL CountedMalloc(std::size_t n) {
    if (g_counting.load(std::memory_order_relaxed)) Counted();
    return g_sdlMalloc(n);
}
void* SDLCALL CountedCalloc(std::size_t n, std::size_t size) {
    if (g_counting.load(std::memory_order_relaxed)) Counted();
    return g_sdlCalloc(n, size);
}
void* SDLCALL CountedRealloc(void* p, std::size_t n) {
    if (g_counting.load(std::memory_order_relaxed)) Counted();
    return g_sdlRealloc(p, n);
}
void SDLCALL ForwardFree(void* p) {
    g_sdlFree(p);
}

// The wrappers hand everything to SDL's own functions, so memory that SDL took
// before they were installed is still freed by the allocator that gave it.
void WrapSdl() {
    if (g_sdlMalloc) return;
    SDL_GetMemoryFunctions(&g_sdlMalloc, &g_sdlCalloc, &g_sdlRealloc, &g_sdlFree);
    SDL_SetMemoryFunctions(CountedMalloc, CountedCalloc, CountedRealloc, ForwardFree);
}
} // namespace

namespace allocations {

void Start() {
    WrapSdl();
    g_allocations = 0;
    g_counting = true;
}

long Stop() {
    g_counting = false;
    return g_allocations.load();
}

} // namespace allocations
