// What the board asks of the screen around it: the HUD's notices and counters,
// and whether anything covers the board. The user-interface owner (UIManager)
// answers through the HUD it holds; the board never reaches for the HUD or the
// popups itself, so it sits below them.
//
// Inst contract: per world, optional. Board tests run without one, so every
// caller checks it; without it nothing is shown and nothing covers the board.
#pragma once
#include "platform/Sequence.hpp"
#include "platform/World.hpp"

class BoardView {
public:
    static inline gt::WorldSlot<BoardView> Inst;

    virtual ~BoardView() = default;

    // The notice that no move is left; the handle ends when the notice has played.
    virtual gt::SeqHandle ShowNoMatch() = 0;
    virtual void ShowPraise(int combo) = 0;
    virtual void SetScoreTxt(int score) = 0;

    // The Endless panel: its counters and its bomb toggle. False when there is no
    // Endless panel (the calls then do nothing).
    virtual bool HasEndlessPanel() const = 0;
    virtual void SetBombCount(int count) = 0;
    virtual void SetBombToggleValue(bool on) = 0;
    virtual void SetMatchCount(int count) = 0;

    // A popup is open or an advertisement covers the board: presses are not the board's.
    virtual bool BlocksBoard() const = 0;
};
