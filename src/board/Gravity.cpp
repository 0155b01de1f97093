// Gravity and refill: every column closes its gaps from the bottom up, fresh
// blocks drop in from the column's spawn point, and after a short pause the
// board check resolves what the fall lined up, pass after pass, until the
// board is still and the turn ends.
#include "board/BlitzStack.hpp"
#include "board/BlockMotionController.hpp"
#include "board/GameManager.hpp"
#include "presentation/sound/SoundBridge.hpp"

#include <algorithm>
#include <array>

namespace {
// Widest board the fall keeps column handles for without allocating.
constexpr int MaxColumns = 16;
} // namespace

gt::Seq GameManager::Falling() {
    _state = eState::Falling;
    bool isFull = false;
    const float allInspDelay = BlockMotionController::Inst->falledAllInspDelayTime;
    // The column sequences of the current pass; those of earlier passes have all ended.
    std::array<gt::SeqHandle, MaxColumns> waitCheckCoLst;
    int cnt = 0;

    for (;;) {
        if (isFull) {
            if (_mode == eGameMode::Blitz && _blitzSys) _blitzSys->Restart();
            co_return;
        }
        PlayDropSound(cnt);
        ++cnt;

        const int columns = std::min(mapSizeX, MaxColumns);
        for (int x = 0; x < columns; ++x)
            waitCheckCoLst[static_cast<std::size_t>(x)] = Run(FallingOneLine(x));
        for (int x = 0; x < columns; ++x)
            co_await waitCheckCoLst[static_cast<std::size_t>(x)];
        for (int x = 0; x < columns; ++x)
            waitCheckCoLst[static_cast<std::size_t>(x)].Reset();

        co_await gt::Seconds(allInspDelay);

        co_await AllInspectNoMatch([this, full = &isFull](bool noMatch) {
            if (!noMatch) return;
            *full = true;
            UnselectBlock();
            InspectionEnd();
            FindMatchSystem();
        });
    }
}

gt::Seq GameManager::FallingOneLine(int x) {
    int cnt = 0;
    const BlockMotionController& tuning = *BlockMotionController::Inst;
    const float upperDropDelay = tuning.upperDropDelayTime;
    const float spawnDelay = tuning.spawnDelayTime;

    for (int y = 0; y < mapSizeY; ++y) {
        if (currMap(x, y)) continue;
        Block* aboveBlock = FindAboveBlock(Position(x, y + 1));
        const gt::Vector3 tilePos = mapTiles(x, y)->node->Position();
        if (aboveBlock) {
            co_await gt::Seconds(upperDropDelay);
            const Position from = aboveBlock->Pos;
            if (InBoard(from.x, from.y) && currMap(from.x, from.y) == aboveBlock)
                currMap(from.x, from.y) = nullptr;
        } else {
            co_await gt::Seconds(spawnDelay);
            aboveBlock = spawnPos[static_cast<std::size_t>(x)]->SetFallBlock();
            if (!aboveBlock) continue;
        }
        ++cnt;
        Run(aboveBlock->Fall(tilePos, x, y, [this, block = aboveBlock, count = &cnt](int cx, int cy) {
            block->Pos.x = cx;
            block->Pos.y = cy;
            currMap(cx, cy) = block;
            --*count;
        }));
    }
    if (cnt != 0) co_await gt::Until([count = &cnt] { return *count == 0; });
}

Block* GameManager::FindAboveBlock(Position abovePos) {
    for (int r = abovePos.y; r < mapSizeY; ++r)
        if (Block* b = currMap(abovePos.x, r)) return b;
    return nullptr;
}

void GameManager::PlayDropSound(int _cnt) {
    if (_cnt == 0)
        bridge::PlayEffect(eSoundName::Drop);
    else if (_cnt % 2 == 1)
        bridge::PlayEffect(eSoundName::Drop4);
    else
        bridge::PlayEffect(eSoundName::Drop3);
}
