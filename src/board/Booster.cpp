// The bomb booster: an armed bomb blasts the pressed block and the eight around
// it, then the board falls and chains as after a swap. Also the vibration the
// item firings share, doubled while the blitz stack is at its top.
#include "board/BlitzStack.hpp"
#include "board/BoardView.hpp"
#include "board/GameManager.hpp"
#include "services/HapticManager.hpp"

namespace {

// The Endless panel of the HUD, when there is one.
BoardView* EndlessHud() {
    return BoardView::Inst && BoardView::Inst->HasEndlessPanel() ? BoardView::Inst.Get() : nullptr;
}

} // namespace

gt::Seq GameManager::UseBooster(Block* booster) {
    if (_bombCnt <= 0 || !booster) {
        // No bomb in hand: nothing goes off and nothing stays armed.
        if (BoardView* hud = EndlessHud()) hud->SetBombToggleValue(false);
        _currBooster = eBooster::None;
        co_return;
    }
    _state = eState::Inspect;
    --_bombCnt;
    ++stats.bombs;
    if (BoardView* hud = EndlessHud()) {
        hud->SetBombCount(_bombCnt);
        hud->SetBombToggleValue(false);
    }
    _currBooster = eBooster::None; // one arming, one blast (also without a HUD)

    BlockSet blockLst;
    blockLst.Add(booster);
    const Position c = booster->Pos;
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy) {
            if (dx == 0 && dy == 0) continue;
            if (!InBoard(c.x + dx, c.y + dy)) continue;
            if (Block* b = currMap(c.x + dx, c.y + dy)) blockLst.Add(b);
        }

    BlitzHapticEnter(10);
    co_await UseItemWaitAnim(eItemAnimType::BoosterBomb, booster->WorldPosition(), gt::Vector3{});

    int waitCnt = 0;
    const eColor color = booster->_color;
    for (int i = 0; i < blockLst.Count(); ++i) {
        ++waitCnt;
        co_await blockLst[i]->Remove(color, [cnt = &waitCnt] { --*cnt; });
    }
    if (waitCnt != 0) co_await gt::Until([cnt = &waitCnt] { return *cnt == 0; });

    AddPointSystem(blockLst);
    Run(Falling());
}

void GameManager::BlitzHapticEnter(long _ms) {
    const long ms = (_blitzSys && _blitzSys->IsBlitz()) ? _ms * 2 : _ms;
    if (HapticManager::Inst) HapticManager::Inst->Enter(ms);
}
