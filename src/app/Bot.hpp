// The built-in players for the headless runs, the simulator and the long board
// tests. Each reads the board, picks a swap that lines up three (or fires items,
// or follows the hint when nothing else is left) and plays it through the real
// pointer path, a press, a short drag and a release over a few frames. With a
// bomb armed it presses a block in the middle of the board. The simple player
// picks among the swaps at random; the greedy one takes the swap with the most
// immediate points (SwapPoints.hpp), at random among equals. Both answer popups
// as a player would, after a moment's thought: they resume a pause, agree to use
// a bomb, decline offers (they watch no advertisement) and take a granted reward;
// the result they leave alone.
//
// Lifetime: holds a reference to the GameManager, which must outlive it. Call
// BeforeFrame once per frame after gt::Input::BeginFrame and before the engine's step.
#pragma once
#include "board/BoardTypes.hpp"
#include "platform/Math.hpp"

#include <cstdint>

class GameManager;

class Bot {
public:
    enum class Strategy { Simple, Greedy };
    // Draws its choices from the current world's bot stream (seeded with the game).
    explicit Bot(GameManager& gm, Strategy strategy = Strategy::Simple);

    void BeforeFrame();
    // Swaps and bomb blasts the board took from this bot.
    int Turns() const { return _turns; }
    // Swaps it chose by the hint because no swap lined anything up.
    int HintSwaps() const { return _hintSwaps; }

    struct Swap {
        Position from, to;
    };
    // A swap that lines up three or fires items on the current board, picked by
    // the strategy; false when there is none.
    bool ChooseSwap(Swap& out);

    // Popups the bot has answered.
    int Answers() const { return _answers; }

private:
    // Answers the popup on top; true while a popup is open.
    bool AnswerPopup();
    bool SwapFromHint(Swap& out) const;
    bool ReadyForInput() const;
    gt::Vector2 ScreenOf(gt::Vector3 world) const;
    gt::Vector3 CellWorld(Position p) const;
    std::uint32_t NextRandom();

    GameManager& _gm;
    Strategy _strategy;
    // Tap: a press on a cell, released in the next frame; Button: the same on a
    // popup's button, so the answer goes through the pointer as a player's does
    // (and a recording of the game holds it).
    enum class Phase { Wait, Drag, Tap, Button } _phase = Phase::Wait;
    gt::Vector2 _buttonAt{}; // window pixels
    int _step = 0;
    int _idleFrames = 0; // frames the board has been ready for a swap
    bool _awaitingTurn = false;
    gt::Vector3 _fromWorld{}, _toWorld{};
    int _turns = 0;
    int _hintSwaps = 0;
    int _popupFrames = 0; // frames the top popup has been open
    int _answers = 0;
};
