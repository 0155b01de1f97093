// One step of a world, in the fixed order every backend follows: work posted
// from other threads, then (input edges already set by the backend) tweens and
// per-frame updates, then every sequence whose wait has ended, then rendering,
// then end-of-frame waits, then the structural changes queued during the step,
// then deferred destruction of objects.
#pragma once
#include "platform/Scene.hpp"

#include <functional>
#include <memory>

namespace gt {

class World;

class Engine {
public:
    // One step of `world` of `dt` seconds, with `world` current throughout;
    // `render` is called between the sequences and the end-of-frame waits.
    static void Step(World& world, float dt, const std::function<void()>& render = {});
    // The same for the calling thread's current world.
    static void Step(float dt, const std::function<void()>& render = {});

    // Objects destroyed here are freed after the current step, never while a
    // list they belong to is being walked.
    static void DestroyLater(std::unique_ptr<Node> node);
    static void FlushDestroyed();
};

} // namespace gt
