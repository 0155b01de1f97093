// One frame of the game, in the fixed order every backend follows:
// input edges are set by the backend, then tweens and per-frame updates, then
// every sequence whose wait has ended, then rendering, then end-of-frame waits,
// then deferred destruction of objects.
#pragma once
#include "platform/Scene.hpp"

#include <functional>
#include <memory>
#include <vector>

namespace gt {

class Engine {
public:
    // Updates and sequences of one frame of `dt` seconds; `render` is called
    // between the sequences and the end-of-frame waits.
    static void Step(float dt, const std::function<void()>& render = {});

    // Objects destroyed here are freed after the current frame, never while a
    // list they belong to is being walked.
    static void DestroyLater(std::unique_ptr<Node> node);
    static void FlushDestroyed();
};

} // namespace gt
