// Value animations: a float animated from one value to another over a duration
// with an easing curve, applied through a setter every frame, with an optional
// completion callback. Tweens come from a fixed pool of the current world and are
// updated once per step by the engine; each carries an owner tag so an owner can
// kill its own, and runs on the clock of the code that started it (a tween
// started by interface code keeps running while the game is paused).
#pragma once
#include "platform/Frame.hpp"
#include "platform/InplaceFunction.hpp"

#include <array>
#include <cstdint>

namespace gt {

enum class Ease {
    Linear,
    InQuad,
    OutQuad,
    InOutQuad,
    OutBack,
    InBack,
    OutCubic,
    InOutSine,
    OutBounce,
    OutCirc
};

float Evaluate(Ease ease, float t);

class TweenPool;
class World;

class TweenHandle {
public:
    TweenHandle() = default;
    TweenHandle(TweenPool* pool, std::uint32_t index, std::uint32_t generation)
        : _pool(pool), _index(index), _generation(generation) {}
    bool IsActive() const;
    // Stops the tween where it is; its completion callback does not run.
    void Kill();

private:
    TweenPool* _pool = nullptr;
    std::uint32_t _index = 0;
    std::uint32_t _generation = 0;
};

// The tweens of one world.
class TweenPool {
public:
    using Setter = InplaceFunction<void(float), 48>;
    using Done = InplaceFunction<void(), 48>;
    static constexpr std::size_t Capacity = 1024;

    TweenHandle Start(TimeDomain domain, const void* ownerTag, float delay, float from, float to,
                      float duration, Ease ease, Setter setter, Done onComplete);
    void KillAll(const void* ownerTag);
    // Advances every tween of `world` (this pool's world) by its clock's step,
    // its setter and completion running on that clock; game tweens stand still
    // while the game is paused.
    void Update(World& world);
    int ActiveCount() const;

private:
    friend class TweenHandle;
    struct Slot {
        bool active = false;
        TimeDomain domain = TimeDomain::Game;
        std::uint32_t generation = 1;
        const void* owner = nullptr;
        float from = 0, to = 0, duration = 0, elapsed = 0, delay = 0;
        Ease ease = Ease::Linear;
        Setter setter;
        Done done;
    };
    void Finish(Slot& s);
    std::array<Slot, Capacity> _slots;
    std::uint32_t _end = 0; // every active slot lies below
    int _active = 0;
};

// The current world's tweens.
class Tweens {
public:
    using Setter = TweenPool::Setter;
    using Done = TweenPool::Done;

    static TweenHandle To(const void* ownerTag, float from, float to, float duration, Ease ease,
                          Setter setter, Done onComplete = nullptr);
    // Starts after `delay` seconds (the setter is first applied when it starts).
    static TweenHandle ToDelayed(const void* ownerTag, float delay, float from, float to, float duration,
                                 Ease ease, Setter setter, Done onComplete = nullptr);
    static void KillAll(const void* ownerTag);
    static int ActiveCount();
};

} // namespace gt
