// What a board tells whoever watches its games (the replay recorder and
// playback): a game started, a turn ended with the board still, the game's end
// sequence is over, the game was left. Calls come on the board's thread, from
// inside the board's own code; an observer must not start or leave games from them.
#pragma once

class GameManager;

class GameObserver {
public:
    virtual ~GameObserver() = default;
    // After the board of a new game is dealt, before its first step.
    virtual void OnGameStart(GameManager&) {}
    // After a turn's points are committed, with the board still.
    virtual void OnTurnEnd(GameManager&) {}
    // The end sequence of the game is over (the result would open now).
    virtual void OnGameOver(GameManager&) {}
    // The game is left, whether it had ended or not.
    virtual void OnGameExit(GameManager&) {}
};
