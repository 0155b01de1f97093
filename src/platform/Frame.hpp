// The frame clocks of the current world: one time sample per step, read by every
// wait and every per-frame update. Game time stops while the game is paused (and
// with it the game's sequences, tweens and per-frame updates); interface time
// always runs, so popups keep animating over a paused game.
#pragma once
#include <cstdint>

namespace gt {

// Which clock an owner, a per-frame update or a tween runs on.
enum class TimeDomain : std::uint8_t { Game = 0, Interface = 1 };
inline constexpr int TimeDomainCount = 2;

struct FrameClock {
    float deltaTime = 0.0f;
    double time = 0.0;
    std::uint64_t count = 0; // steps this clock has run

    void Advance(float dt) {
        deltaTime = dt;
        time += dt;
        ++count;
    }
};

// The clock of the code running now: a sequence, update or tween of the
// interface reads interface time, everything else game time.
class Frame {
public:
    // Longest frame the game will simulate in one step (a hitch or a debugger pause).
    static constexpr float MaxDeltaTime = 1.0f / 3.0f;

    static float DeltaTime();
    static double Time();
    static std::uint64_t Count();

    // Starts a new step of `dt` seconds (clamped to MaxDeltaTime) on the current
    // world's clocks; the game clock stands still while the game is paused.
    static void Begin(float dt);
    // Back to step zero (tests).
    static void Reset();
};

} // namespace gt
