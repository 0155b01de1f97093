// The player's turn: watching a drag until it picks a direction, the swap of
// two blocks (or the slide of an item onto another), resolving both match
// groups, the slide back of a swap that matched nothing, and the turn's end.
#include "board/BlitzStack.hpp"
#include "board/GameManager.hpp"
#include "platform/Input.hpp"
#include "player/Data.hpp"
#include "presentation/fx/FxManager.hpp"
#include "presentation/sound/SoundBridge.hpp"

#include <cmath>

namespace {

// The swap sound climbs with the blitz stack: Jelly_crash_1 up to Jelly_crash_10.
eSoundName CrashSound(int stack) {
    // Zero and negative stacks also land here, so the offset below never goes under the first
    // sound.
    if (stack < 2) return eSoundName::Jelly_crash_1;
    if (stack > 10) stack = 10;
    // The ten sounds must stay consecutive in the enum: stack 4 gives the first value plus 3, and
    // the cap at 10 gives plus 9.
    return static_cast<eSoundName>(static_cast<int>(eSoundName::Jelly_crash_1) + stack - 1);
}

gt::Vector2 DirectionOf(gt::Vector3 offset) {
    float angle = std::atan2(offset.y, offset.x) * 57.29578f;
    // atan2 yields -180 to 180 degrees; shifting the negative half up gives one 0 to 360 scale for
    // the sector tests.
    if (angle < 0) angle += 360.0f;
    // `offset` points from the pointer back to the press point.
    if (angle < 30.0f || angle > 330.0f) return gt::Vector2::Left();
    if (angle > 150.0f && angle < 210.0f) return gt::Vector2::Right();
    if (angle > 240.0f && angle < 300.0f) return gt::Vector2::Up();
    if (angle > 60.0f && angle < 120.0f) return gt::Vector2::Down();
    // The gaps between sectors, edges included, give no direction: a diagonal at 45 degrees ends
    // here, and SwitchBlocks then drops the drag.
    return gt::Vector2::Zero();
}

// The casts cut fractions, so `dir` must hold whole cell steps. The result may lie off the board;
// callers test InBoard before reading the map.
Position Step(Position p, gt::Vector2 dir) {
    return {p.x + static_cast<int>(dir.x), p.y + static_cast<int>(dir.y)};
}

gt::Vector3 CellPoint(Position p) {
    return {static_cast<float>(p.x), static_cast<float>(p.y), 0};
}

} // namespace

gt::Seq GameManager::CheckDragCo(gt::Vector3 downPos) {
    // The watch belongs to the block pressed: once that selection is let go (the
    // clock ran out, the game paused), a later press is not read from this point.
    Block* const pressed = _currSelectBlock;
    for (;;) {
        if (_state != eState::Moving || !_currSelectBlock || _currSelectBlock != pressed ||
            !_currSelectBlock->_isSelect || isGameEnd)
            co_return;
        co_await gt::NextFrame();
        // Checked again because the selection or the state may have changed while this sequence
        // was suspended.
        if (_state != eState::Moving || _currSelectBlock != pressed || isGameEnd) co_return;
        const gt::Vector3 offset = downPos - gt::Input::PointerWorldPosition();
        // Tested before the release, so letting go in the very frame the drag passes one cell
        // still swaps. A distance of exactly 1 is not enough.
        if (offset.Length() > 1.0f) {
            Run(SwitchBlocks(offset));
            co_return;
        }
        if (gt::Input::PointerUp() && _currSelectBlock) {
            UnselectBlock();
            _state = eState::Idle;
            co_return;
        }
    }
}

gt::Seq GameManager::SwitchBlocks(gt::Vector3 offset) {
    const gt::Vector2 dir = DirectionOf(offset);
    Block* selected = _currSelectBlock;
    Block* swapBlock = nullptr;
    Position target{};
    if (selected) {
        target = Step(selected->Pos, dir);
        if (InBoard(target.x, target.y) && !gt::SameDirection(dir, gt::Vector2::Zero()) &&
            selected->_isSelect) {
            // Leaving Moving marks the drag as taken before the first wait. An empty target cell
            // puts the state back to Idle just below.
            _state = eState::Inspect;
            swapBlock = currMap(target.x, target.y);
        }
    }
    if (!swapBlock) {
        _state = eState::Idle;
        UnselectBlock();
        co_return;
    }

    // Only the flag is cleared here. `_currSelectBlock` must stay set, because SwapMove reads it
    // for the swap and again for the slide back.
    selected->_isSelect = false;
    bool noMatch = true;
    _swapAnimEnd = 0;

    // Plain means no MultiColor and at most one item: a liner with a bare block swaps normally,
    // while a liner with a package is composed.
    const bool plainSwap = selected->_item != eItem::MultiColor && swapBlock->_item != eItem::MultiColor &&
                           (selected->_item == eItem::None || swapBlock->_item == eItem::None);
    if (plainSwap) {
        // This resumes once both blocks have reported their new cells, so the groups below are
        // built on the swapped board. The bounces may still be running and are counted in
        // `_swapAnimEnd`.
        co_await SwapMove(dir, [this] { ++_swapAnimEnd; });
        Block* blocks[2] = {selected, swapBlock};
        Match group;
        for (Block* b : blocks) {
            // The second group is built only after the first has been resolved, so it sees the
            // board the first removal left.
            BuildGroup(b, group, GroupVariant::SwapTurn);
            co_await RemoveOrChangeBlocks(group, [this, flag = &noMatch](bool value) {
                // One matching group is enough to clear the flag, and a later miss cannot set it
                // again. Each matching group adds its own combo, so a swap that matches on both
                // sides adds twice.
                if (*flag) *flag = !value;
                if (value) AddComboCount(1);
            });
        }
    } else {
        if (_blitzSys) {
            _blitzSys->SetStack();
            _blitzSys->Pause();
        }
        bool endCo = false;
        // The dragged block slides onto the other; neither changes its cell.
        Run(selected->Move(
            CellPoint(swapBlock->Pos), target.x, target.y,
            [this, selected, swapBlock, done = &endCo](int, int) {
                auto finished = [done] { *done = true; };
                // A MultiColor beside a bare block goes off with that block's colour. Other pairs,
                // two MultiColors among them, go to ComposeItem.
                if (swapBlock->_item == eItem::MultiColor && selected->_item == eItem::None)
                    Run(swapBlock->Remove(selected->_color, finished));
                else if (selected->_item == eItem::MultiColor && swapBlock->_item == eItem::None)
                    Run(selected->Remove(swapBlock->_color, finished));
                else
                    Run(ComposeItem(selected, swapBlock, finished));
            },
            nullptr));
        // `finished` writes to a local of this sequence, so the sequence must not end before it
        // has run. The test skips the wait if that has already happened.
        if (!endCo) co_await gt::Until([done = &endCo] { return *done; });
        AddComboCount(1);
        noMatch = false;
    }

    if (noMatch) {
        // SwapMove replaces the shared bounce callback, so starting the slide back earlier would
        // lose the count of a bounce still under way.
        if (_swapAnimEnd < 2) co_await gt::Until([this] { return _swapAnimEnd >= 2; });
        bridge::PlayEffect(eSoundName::Wrong_match);
        // The selected block now stands on the target cell, so the opposite step leads home: (3,4)
        // to (4,4), then back to (3,4).
        co_await SwapMove(gt::Vector2::Zero() - dir, nullptr);
        _state = eState::Idle;
        UnselectBlock();
        co_return;
    }

    bridge::PlayEffect(CrashSound(_blitzSys ? _blitzSys->GetStack() : 1));
    if (_blitzSys) {
        _blitzSys->SetStack();
        _blitzSys->Pause();
    }
    AddMoveCount();
    // Unlike the cancelled and unmatched paths, this one does not set Idle itself; InspectionEnd
    // does that.
    co_await Falling();
    UnselectBlock();
}

gt::Seq GameManager::SwapMove(gt::Vector2 dir, Callback moveAnimEnd) {
    Block* selected = _currSelectBlock;
    if (!selected) co_return;
    const Position from = selected->Pos;
    const Position target = Step(from, dir);
    Block* swapBlock = InBoard(target.x, target.y) ? currMap(target.x, target.y) : nullptr;
    if (!swapBlock) co_return;

    // Both positions are read before either move starts, since each is the other block's
    // destination.
    const gt::Vector3 a = swapBlock->WorldPosition();
    const gt::Vector3 b = selected->WorldPosition();
    if (FxManager::Inst) {
        const gt::Vector3 mid{(from.x + target.x) * 0.5f, (from.y + target.y) * 0.5f, 0};
        // The effect sits halfway between the cells, at x 3.5 for columns 3 and 4, and is turned
        // 90 degrees for a swap within a row.
        FxManager::Inst->EnterFx(eFxID::BlockMove, mid, from.y == target.y ? 90.0f : 0.0f, 0.0f);
    }

    // Both bounces report through the one callback; it lives on the board
    // because the bounces outlast this sequence.
    _swapMoveAnimEnd = std::move(moveAnimEnd);
    bool waits[2] = {false, false};
    Run(swapBlock->Move(
        b, from.x, from.y,
        [this, swapBlock, w = &waits[0]](int x, int y) {
            // Each block writes itself into the cell it reaches. The two writes cover both cells,
            // so neither needs clearing.
            currMap(x, y) = swapBlock;
            swapBlock->Pos = Position(x, y);
            *w = true;
        },
        [this] {
            if (_swapMoveAnimEnd) _swapMoveAnimEnd();
        }));
    Run(selected->Move(
        a, target.x, target.y,
        [this, selected, w = &waits[1]](int x, int y) {
            currMap(x, y) = selected;
            selected->Pos = Position(x, y);
            *w = true;
        },
        [this] {
            if (_swapMoveAnimEnd) _swapMoveAnimEnd();
        }));
    // The move callbacks point into `waits`, so this sequence has to stay alive until both have
    // reported.
    if (!(waits[0] && waits[1])) co_await gt::Until([w = &waits[0]] { return w[0] && w[1]; });
}

// Does nothing without a selection, and leaves `_state` to the caller.
void GameManager::UnselectBlock() {
    if (!_currSelectBlock) return;
    _currSelectBlock->_isSelect = false;
    _currSelectBlock = nullptr;
}

void GameManager::InspectionEnd() {
    _state = eState::Idle;
    if (Data::Inst) {
        Data::Inst->SetScore(Data::Inst->Score() + _scoreTemp);
        Data::Inst->SetCombo(0);
    }
    _scoreTemp = 0;
    ++stats.turns;
    // Told last, so the observer finds the state Idle, the turn's points moved out of `_scoreTemp`
    // and the turn counted.
    if (observer) observer->OnTurnEnd(*this);
}
