// What must hold on the board between turns: every cell holds a visible block
// standing at its cell, the game owns exactly two blocks per cell, and every
// hidden block waits in exactly one spawn queue.
#pragma once
#include "board/GameManager.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <unordered_map>

// Checked outside a turn (the board idle). Positions may still be settling
// from a bounce, so a block counts as at its cell within a quarter cell.
inline ::testing::AssertionResult BoardInvariantsHold(const GameManager& gm) {
    std::ostringstream bad;
    int faults = 0;
    const auto fault = [&](auto&&... parts) {
        if (++faults > 12) return; // enough to see the pattern
        ((bad << parts), ...);
        bad << '\n';
    };

    const int w = gm.mapSizeX, h = gm.mapSizeY;
    if (gm.currMap.SizeX() != w || gm.currMap.SizeY() != h)
        fault("grid is ", gm.currMap.SizeX(), "x", gm.currMap.SizeY());
    if (static_cast<int>(gm._allBlock.size()) != 2 * w * h)
        fault("the game owns ", gm._allBlock.size(), " blocks, not ", 2 * w * h);

    std::unordered_map<const Block*, int> inGrid, inQueue;
    for (const auto& b : gm._allBlock) {
        inGrid[b.get()] = 0;
        inQueue[b.get()] = 0;
    }

    for (int x = 0; x < w && x < gm.currMap.SizeX(); ++x)
        for (int y = 0; y < h && y < gm.currMap.SizeY(); ++y) {
            const Block* b = gm.currMap(x, y);
            if (!b) {
                fault("cell (", x, ",", y, ") is empty");
                continue;
            }
            if (!inGrid.count(b)) {
                fault("cell (", x, ",", y, ") holds a block the game does not own");
                continue;
            }
            ++inGrid[b];
            if (b->CheckRemove()) fault("cell (", x, ",", y, ") holds a hidden block");
            if (!b->_sprRenderer || !b->_sprRenderer->ActiveSelf())
                fault("cell (", x, ",", y, ") block is not drawn");
            if (!(b->Pos == Position(x, y)))
                fault("cell (", x, ",", y, ") block thinks it is at (", b->Pos.x, ",", b->Pos.y, ")");
            const gt::Vector3 p = b->WorldPosition();
            const float dx = p.x - static_cast<float>(x) * gm.scaleX,
                        dy = p.y - static_cast<float>(y) * gm.scaleY;
            if (std::abs(dx) > 0.25f || std::abs(dy) > 0.25f)
                fault("cell (", x, ",", y, ") block is drawn at (", p.x, ",", p.y, ")");
        }

    for (std::size_t x = 0; x < gm.spawnPos.size(); ++x) {
        const SpawnPos* s = gm.spawnPos[x];
        if (!s) {
            fault("column ", x, " has no spawn point");
            continue;
        }
        for (int i = 0; i < s->spawnQueue.Count(); ++i) {
            const Block* b = s->spawnQueue.At(i);
            if (!inQueue.count(b)) {
                fault("queue ", x, " holds a block the game does not own");
                continue;
            }
            ++inQueue[b];
            if (!b->CheckRemove()) fault("queue ", x, " holds a visible block");
        }
    }

    for (const auto& owned : gm._allBlock) {
        const Block* b = owned.get();
        const int g = inGrid[b], q = inQueue[b];
        if (g > 1) fault("a block stands in ", g, " cells");
        if (q > 1) fault("a block waits in ", q, " queue places");
        if (b->CheckRemove() && q != 1)
            fault("a hidden block at (", b->Pos.x, ",", b->Pos.y, ") is in ", q, " queues");
        if (!b->CheckRemove() && g != 1)
            fault("a visible block at (", b->Pos.x, ",", b->Pos.y, ") is in ", g, " cells");
    }

    if (faults == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << faults << " board fault(s):\n" << bad.str();
}
