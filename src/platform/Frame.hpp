// The frame clock: one time sample per frame, read by every wait and every
// per-frame update. Backends advance it; tests drive it with a fixed step.
#pragma once
#include <cstdint>

namespace gt {

class Frame {
public:
    // Longest frame the game will simulate in one step (a hitch or a debugger pause).
    static constexpr float MaxDeltaTime = 1.0f / 3.0f;

    static float DeltaTime() { return _deltaTime; }
    static double Time() { return _time; }
    static std::uint64_t Count() { return _count; }

    // Starts a new frame of `dt` seconds (clamped to MaxDeltaTime).
    static void Begin(float dt);
    // Back to frame zero (tests).
    static void Reset();

private:
    static inline float _deltaTime = 0.0f;
    static inline double _time = 0.0;
    static inline std::uint64_t _count = 0;
};

} // namespace gt
