// What the board asks of the blitz stack of Blitz mode (the flow's BlitzSystem
// keeps it, with its gauge): start and stop it, climb a level with a matching
// swap, hold it while a turn resolves, and read the level and bonus that
// multiply the score. The board holds it through this, so it never includes the
// flow that shows it.
#pragma once

struct GameStats;

class BlitzStack {
public:
    virtual ~BlitzStack() = default;

    // A new Blitz game: level 0, bonus 1.
    virtual void Init() = 0;
    virtual void Enter() = 0;
    // One matching swap: the next level (or, at the top, one more bonus).
    virtual void SetStack() = 0;
    virtual void Pause() = 0;
    virtual void Restart() = 0;
    // Time is up (or the game is left): the stack falls to 0.
    virtual void Exit() = 0;

    // The level shown, from 1.
    virtual int GetStack() const = 0;
    // The level reached, from 0 (what the score multiplies by, plus one).
    virtual int StackIndex() const = 0;
    virtual bool IsBlitz() const = 0;
    virtual int BonusStack() const = 0;

    // Where the levels reached and the time spent at each are counted (the
    // board's counters, which outlive the stack's use of them); may be null.
    virtual void SetStats(GameStats* stats) = 0;
};
