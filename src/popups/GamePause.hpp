// Pausing a game: the P key, the back key with no popup open, the HUD's pause
// button, and the window losing the focus or being minimised open the pause popup
// over a stopped game. The world's game time stands still (the countdown, the
// blitz timers, every board sequence, the announcements); the popup animates on
// interface time. Resume goes on exactly where the game stopped; Leave ends the
// game for its result.
//
// Lifetime: one per main scene, reached through Inst (optional); it does not own
// the board or the popups, which must outlive it.
#pragma once
#include "platform/Behaviour.hpp"
#include "platform/World.hpp"

class GamePause : public gt::Behaviour {
public:
    GamePause();
    ~GamePause() override;
    GamePause(const GamePause&) = delete;
    GamePause& operator=(const GamePause&) = delete;

    static inline gt::WorldSlot<GamePause> Inst;

    // Opens the pause over a game in progress; false when there is none, when it
    // is already paused, or an advertisement is showing.
    bool Pause();
    // The popup's two answers (its buttons, the back key for Resume).
    void Resume();
    void Leave();
    bool IsPaused() const { return _paused; }

    // P and the window's focus (on interface time: it runs while paused).
    void Update() override;

private:
    bool _paused = false;
};
