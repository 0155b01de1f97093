// Value animations: a float animated from one value to another over a duration
// with an easing curve, applied through a setter every frame, with an optional
// completion callback. Tweens come from a fixed pool and are updated once per
// frame by the engine; each carries an owner tag so an owner can kill its own.
#pragma once
#include "platform/InplaceFunction.hpp"

#include <cstdint>

namespace gt {

enum class Ease { Linear, InQuad, OutQuad, InOutQuad, OutBack, InBack, OutCubic, InOutSine, OutBounce };

float Evaluate(Ease ease, float t);

class TweenHandle {
public:
    TweenHandle() = default;
    TweenHandle(std::uint32_t index, std::uint32_t generation) : _index(index), _generation(generation) {}
    bool IsActive() const;
    // Stops the tween where it is; its completion callback does not run.
    void Kill();

private:
    std::uint32_t _index = 0;
    std::uint32_t _generation = 0;
};

class Tweens {
public:
    using Setter = InplaceFunction<void(float), 48>;
    using Done = InplaceFunction<void(), 48>;

    static TweenHandle To(const void* ownerTag, float from, float to, float duration, Ease ease,
                          Setter setter, Done onComplete = nullptr);
    // Starts after `delay` seconds (the setter is first applied when it starts).
    static TweenHandle ToDelayed(const void* ownerTag, float delay, float from, float to, float duration,
                                 Ease ease, Setter setter, Done onComplete = nullptr);
    static void KillAll(const void* ownerTag);
    static void Update(float dt);
    static int ActiveCount();
};

} // namespace gt
