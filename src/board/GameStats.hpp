// Counters of one game, kept by the board and the blitz stack as the game is
// played, for the simulator and the tests: turns, the special items made and
// fired by kind, compositions, bombs, shuffles, boards with no move left, and
// the blitz stack's levels. Reset at every game start.
#pragma once
#include <array>

struct GameStats {
    static constexpr int ItemKinds = 5;         // eItem: None, Liner_Col, Liner_Row, Package, MultiColor
    static constexpr int CompositionKinds = 12; // eItemAnimType
    static constexpr int Levels = 10;           // blitz stack levels 0 to 9

    int turns = 0; // turns the board resolved to a still board (swaps, bombs, the end's firings)
    std::array<int, ItemKinds> made{};
    std::array<int, ItemKinds> fired{};
    std::array<int, CompositionKinds> compositions{}; // by the pair's eItemAnimType
    int bombs = 0;
    int shuffles = 0;
    int deadBoards = 0; // searches that found no move
    // Blitz stack.
    int topLevel = 0;                            // highest level reached
    std::array<double, Levels> secondsAtLevel{}; // game time spent at each level while the game ran
    int topBonuses = 0;                          // matches at the top level that raised the bonus
};
