// One game's engine state: the two frame clocks, the sequence wait lists, the
// per-frame updates, the tween pool, input, screen and camera, the random
// streams, the renderer and overlay in use, objects waiting to be destroyed,
// structural changes waiting for the end of the step, work posted from other
// threads, and the slots of the game's managers.
//
// The engine's static accessors (Frame::Time, Input::PointerDown, Camera::Main,
// Random::Rules, GameManager::Inst ...) read the current world of the calling
// thread: the one being stepped (Engine::Step), else the one a WorldScope set up,
// else the thread's own default world. Two worlds can live side by side on one
// thread (stepped one after the other) or on two threads.
//
// Lifetime: a world must outlive everything built in it (its managers,
// behaviours, sequences and tweens); it is used on one thread at a time, except
// for Post, which any thread may call.
#pragma once
#include "platform/Frame.hpp"
#include "platform/Input.hpp"
#include "platform/IntrusiveList.hpp"
#include "platform/Random.hpp"
#include "platform/Scene.hpp"
#include "platform/Tween.hpp"

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace gt {

class OverlayClient;
class Renderer;

namespace detail {
// The scheduler's lists of suspended sequences.
struct SequenceLists {
    List waiting;    // frame, time and condition waits
    List endOfFrame; // end-of-frame waits
    List ready;      // woken by the end of a sequence; resumed in the current pass
};
std::size_t NextSlotIndex();
} // namespace detail

class World {
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // The calling thread's current world (see the file note).
    static World& Current();

    // ---- clocks ----
    const FrameClock& Clock(TimeDomain d) const { return _clocks[static_cast<int>(d)]; }
    // Starts a step of `dt` seconds: interface time always advances, game time
    // unless the game is paused.
    void BeginStep(float dt);
    void ResetClocks();
    // Pausing stops game time, and with it every sequence, tween and per-frame
    // update on game time; the interface keeps running.
    void SetGamePaused(bool paused) { _gamePaused = paused; }
    bool GamePaused() const { return _gamePaused; }
    bool Runs(TimeDomain d) const { return d == TimeDomain::Interface || !_gamePaused; }
    // The clock of the code running now (set by the engine around each update,
    // tween pass and resumed sequence).
    TimeDomain ActiveDomain() const { return _active; }
    void SetActiveDomain(TimeDomain d) { _active = d; }

    // ---- work from other threads ----
    // Runs `fn` on this world's thread at the start of its next step. Any thread.
    void Post(std::function<void()> fn);
    // Runs what was posted, in order (the engine, at the start of a step).
    void RunPosted();

    // ---- structural changes ----
    // Starting or leaving a game, opening a screen: inside a step the change waits
    // until the step is over (after the end-of-frame waits), so no list is changed
    // while it is walked; outside a step it runs at once.
    void Defer(std::function<void()> fn);
    bool InStep() const { return _inStep; }
    void SetInStep(bool inStep) { _inStep = inStep; }
    // Applies the waiting changes, including any they queue themselves.
    void ApplyDeferred();

    // Objects destroyed here are freed at the end of the step.
    void DestroyLater(std::unique_ptr<Node> node);
    void FlushDestroyed();

    // ---- manager slots (see WorldSlot) ----
    static constexpr std::size_t MaxSlots = 32;
    void* SlotValue(std::size_t i) const { return _slots[i]; }
    void SetSlotValue(std::size_t i, void* p) { _slots[i] = p; }

    // ---- engine parts, used by their own modules ----
    detail::SequenceLists sequences;
    detail::List behaviours;
    TweenPool tweens;
    InputState input;
    ScreenState screen;
    Camera camera;
    RandomStreams random;
    Renderer* renderer = nullptr;        // the active renderer: texture loads go to it
    Renderer* overlayRenderer = nullptr; // set while overlay clients draw
    std::vector<OverlayClient*> overlayClients;

private:
    std::array<FrameClock, TimeDomainCount> _clocks{};
    bool _gamePaused = false;
    TimeDomain _active = TimeDomain::Game;
    bool _inStep = false;
    std::vector<std::unique_ptr<Node>> _graveyard;
    std::vector<std::function<void()>> _deferred, _applying;
    std::mutex _postLock;
    std::vector<std::function<void()>> _posted, _running;
    std::array<void*, MaxSlots> _slots{};
};

// Makes `world` the calling thread's current world for the scope's life (set-up
// code, tests, a backend stepping its world).
class WorldScope {
public:
    explicit WorldScope(World& world);
    ~WorldScope();
    WorldScope(const WorldScope&) = delete;
    WorldScope& operator=(const WorldScope&) = delete;

private:
    World* _previous;
};

// Runs the enclosed code on `domain`'s clock (what Frame::DeltaTime reads and
// what a tween started inside runs on).
class DomainScope {
public:
    DomainScope(World& world, TimeDomain domain) : _world(world), _previous(world.ActiveDomain()) {
        world.SetActiveDomain(domain);
    }
    explicit DomainScope(TimeDomain domain) : DomainScope(World::Current(), domain) {}
    ~DomainScope() { _world.SetActiveDomain(_previous); }
    DomainScope(const DomainScope&) = delete;
    DomainScope& operator=(const DomainScope&) = delete;

private:
    World& _world;
    TimeDomain _previous;
};

// A manager's `Inst`: one pointer per world, read and written like a plain
// pointer (`GameManager::Inst->x`, `if (!Inst) Inst = this;`), always in the
// current world.
template <typename T> class WorldSlot {
public:
    WorldSlot() : _index(detail::NextSlotIndex()) {}
    WorldSlot(const WorldSlot&) = delete;
    WorldSlot& operator=(const WorldSlot&) = delete;

    T* Get() const { return static_cast<T*>(World::Current().SlotValue(_index)); }
    operator T*() const { return Get(); }
    T* operator->() const { return Get(); }
    WorldSlot& operator=(T* p) {
        World::Current().SetSlotValue(_index, p);
        return *this;
    }

private:
    std::size_t _index;
};

} // namespace gt
