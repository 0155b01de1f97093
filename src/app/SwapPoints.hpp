// What a swap would score at once, for the greedy bot: the block points of
// everything the swap itself removes (its own lines, or what its items set off,
// one firing deep), before combos, the blitz stack and any chain. The rules'
// order of removal and refill is not simulated; this is the player's view of
// the board, not the board engine's.
#pragma once
#include "board/BoardTypes.hpp"

class GameManager;

// Zero when the swap of the blocks at `a` and `b` (neighbours) would remove nothing.
int ImmediatePoints(const GameManager& gm, Position a, Position b);
