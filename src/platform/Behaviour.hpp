// Per-frame updates: a Behaviour registers itself with the current world on
// construction and is called once per step, before sequences resume, until it is
// destroyed. A behaviour on game time sits still while the game is paused.
#pragma once
#include "platform/Frame.hpp"
#include "platform/IntrusiveList.hpp"

namespace gt {

class World;

class Behaviour : private detail::ListNode {
public:
    explicit Behaviour(TimeDomain domain = TimeDomain::Game);
    Behaviour(const Behaviour&) = delete;
    Behaviour& operator=(const Behaviour&) = delete;
    virtual ~Behaviour() = default;

    virtual void Update() {}
    bool enabled = true;
    TimeDomain timeDomain;

    // Calls Update on every enabled behaviour of `world` whose clock runs; safe
    // against behaviours created or destroyed during the pass (new ones start
    // next step).
    static void UpdateAll(World& world);
};

} // namespace gt
