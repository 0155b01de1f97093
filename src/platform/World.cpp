// The world object: the current world of each thread, its clocks, the queue of
// work posted from other threads, deferred structural changes and the graveyard.
#include "platform/World.hpp"

#include "platform/Log.hpp"

#include <algorithm>
#include <atomic>
#include <cstdlib>

namespace gt {
namespace {

World*& CurrentSlot() {
    static thread_local World* current = nullptr;
    return current;
}

// A thread that sets up no world of its own (most unit tests, tools) uses this one.
World& ThreadDefault() {
    static thread_local std::unique_ptr<World> world = std::make_unique<World>();
    return *world;
}

} // namespace

namespace detail {
std::size_t NextSlotIndex() {
    static std::atomic<std::size_t> next{0};
    const std::size_t i = next.fetch_add(1);
    if (i >= World::MaxSlots) {
        LogWarning("World: more than {} manager slots", World::MaxSlots);
        std::abort();
    }
    return i;
}
} // namespace detail

World::World() {
    _graveyard.reserve(64);
    _deferred.reserve(8);
    _applying.reserve(8);
    _posted.reserve(16);
    _running.reserve(16);
    overlayClients.reserve(8);
}

World::~World() {
    // Objects waiting for the end of a step go with the world.
    FlushDestroyed();
}

World& World::Current() {
    World* w = CurrentSlot();
    return w ? *w : ThreadDefault();
}

void World::BeginStep(float dt) {
    dt = std::clamp(dt, 0.0f, Frame::MaxDeltaTime);
    _clocks[static_cast<int>(TimeDomain::Interface)].Advance(dt);
    FrameClock& game = _clocks[static_cast<int>(TimeDomain::Game)];
    if (_gamePaused)
        game.deltaTime = 0.0f;
    else
        game.Advance(dt);
}

void World::ResetClocks() {
    _clocks = {};
}

void World::Post(std::function<void()> fn) {
    if (!fn) return;
    std::lock_guard<std::mutex> hold(_postLock);
    _posted.push_back(std::move(fn));
}

void World::RunPosted() {
    {
        std::lock_guard<std::mutex> hold(_postLock);
        if (_posted.empty()) return;
        std::swap(_posted, _running);
    }
    // Outside the lock: a posted action may post again (it runs next step).
    for (auto& fn : _running)
        fn();
    _running.clear();
}

void World::Defer(std::function<void()> fn) {
    if (!fn) return;
    if (!_inStep) {
        fn();
        return;
    }
    _deferred.push_back(std::move(fn));
}

void World::ApplyDeferred() {
    // A change may queue another (leaving a game opens the lobby): apply until none is left.
    while (!_deferred.empty()) {
        std::swap(_deferred, _applying);
        for (auto& fn : _applying)
            fn();
        _applying.clear();
    }
}

void World::DestroyLater(std::unique_ptr<Node> node) {
    if (node) _graveyard.push_back(std::move(node));
}

void World::FlushDestroyed() {
    _graveyard.clear();
}

WorldScope::WorldScope(World& world) : _previous(CurrentSlot()) {
    CurrentSlot() = &world;
}

WorldScope::~WorldScope() {
    CurrentSlot() = _previous;
}

} // namespace gt
