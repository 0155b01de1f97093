// Two items swapped into each other: the pair decides an area or a colour, an
// animation plays, both items leave the board without firing again, and every
// block of the area bursts (its own item firing in turn).
#include "board/BlockMotionController.hpp"
#include "board/GameManager.hpp"
#include "platform/Random.hpp"
#include "services/HapticManager.hpp"

#include <algorithm>
#include <array>
#include <climits>
#include <utility>

namespace {

bool IsLiner(eItem i) {
    return i == eItem::Liner_Col || i == eItem::Liner_Row;
}

void Vibrate(long ms) {
    if (HapticManager::Inst) HapticManager::Inst->Enter(ms);
}

// What a pair of items does.
struct Composition {
    eItemAnimType anim = eItemAnimType::None;
    eColor colour = eColor::None; // the colour converted by a colour remover pair
};

Composition Classify(const Block& master, const Block& slave) {
    const eItem m = master._item;
    const eItem s = slave._item;
    Composition c;
    if (IsLiner(m) && IsLiner(s))
        c.anim = eItemAnimType::OneCross;
    else if ((IsLiner(m) && s == eItem::Package) || (m == eItem::Package && IsLiner(s)))
        c.anim = eItemAnimType::ThreeCross;
    else if (m == eItem::Package && s == eItem::Package)
        c.anim = eItemAnimType::BigPackage;
    else if (m == eItem::MultiColor && s == eItem::MultiColor)
        c.anim = eItemAnimType::AllRemove;
    else if (s == eItem::MultiColor && (IsLiner(m) || m == eItem::Package)) {
        // The colour of a remover pair is always the other item's colour.
        c.anim = IsLiner(m) ? eItemAnimType::ChangeLiner : eItemAnimType::ChangePackage;
        c.colour = master._color;
    } else if (m == eItem::MultiColor && (IsLiner(s) || s == eItem::Package)) {
        c.anim = IsLiner(s) ? eItemAnimType::ChangeLiner : eItemAnimType::ChangePackage;
        c.colour = slave._color;
    }
    return c;
}

} // namespace

gt::Seq GameManager::ComposeItem(Block* _masterBlock, Block* _slaveBlock, Callback _event) {
    int waitCnt = 0;
    auto countDown = [cnt = &waitCnt] { --*cnt; };
    _masterBlock->state = eBlockState::Compose;
    _slaveBlock->state = eBlockState::Compose;

    Match removeByItem;
    removeByItem.Init();
    removeByItem.MasterBlock = _masterBlock;
    removeByItem.RemoveBlockLst.Add(_masterBlock);
    removeByItem.RemoveBlockLst.Add(_slaveBlock);

    const Composition kind = Classify(*_masterBlock, *_slaveBlock);
    ++stats.compositions[static_cast<std::size_t>(kind.anim)];
    const Position masterCell = _masterBlock->Pos;
    const Position slaveCell = _slaveBlock->Pos;
    const int x = slaveCell.x;
    const int y = slaveCell.y;

    // Collects the block of one cell; returns it when it became a new target.
    auto take = [&](int cx, int cy) -> Block* {
        if (!InBoard(cx, cy)) return nullptr;
        const Position cell{cx, cy};
        if (cell == masterCell || cell == slaveCell) return nullptr;
        Block* b = currMap(cx, cy);
        if (!b || b == _masterBlock || b == _slaveBlock) return nullptr;
        if (!removeByItem.MatchBlockLst.Add(b)) return nullptr;
        removeByItem.RemoveBlockLst.Add(b);
        return b;
    };
    auto takeRow = [&](int row) {
        for (int cx = 0; cx < mapSizeX; ++cx)
            take(cx, row);
    };
    auto takeColumn = [&](int column) {
        for (int cy = 0; cy < mapSizeY; ++cy)
            take(column, cy);
    };

    switch (kind.anim) {
    case eItemAnimType::OneCross:
        takeRow(y);
        takeColumn(x);
        break;
    case eItemAnimType::ThreeCross:
        for (int d = -1; d <= 1; ++d) {
            if (y + d >= 0 && y + d < mapSizeY) takeRow(y + d);
            if (x + d >= 0 && x + d < mapSizeX) takeColumn(x + d);
        }
        break;
    case eItemAnimType::BigPackage:
        for (int dx = -2; dx <= 2; ++dx)
            for (int dy = -2; dy <= 2; ++dy)
                take(x + dx, y + dy);
        break;
    case eItemAnimType::ChangeLiner:
    case eItemAnimType::ChangePackage:
        for (int cx = 0; cx < mapSizeX; ++cx)
            for (int cy = 0; cy < mapSizeY; ++cy) {
                Block* b = currMap(cx, cy);
                if (!b || b->_color != kind.colour || !take(cx, cy)) continue;
                // The new item is written now; the target shows it when its lightning lands.
                if (kind.anim == eItemAnimType::ChangeLiner)
                    b->_item = gt::Random::Rules().Range(0, 2) == 0 ? eItem::Liner_Col : eItem::Liner_Row;
                else
                    b->_item = eItem::Package;
            }
        break;
    case eItemAnimType::AllRemove:
        for (int cx = 0; cx < mapSizeX; ++cx)
            for (int cy = 0; cy < mapSizeY; ++cy)
                take(cx, cy);
        break;
    default:
        break;
    }

    const gt::Vector3 masterPos = _masterBlock->WorldPosition();
    const eColor fireColour = _masterBlock->_color;
    const int n = removeByItem.MatchBlockLst.Count();
    const BlockMotionController& tuning = *BlockMotionController::Inst;

    // Neither item is passed to Remove: both have already done their part.
    auto clearCell = [this](const Block* b) {
        if (InBoard(b->Pos.x, b->Pos.y) && currMap(b->Pos.x, b->Pos.y) == b)
            currMap(b->Pos.x, b->Pos.y) = nullptr;
    };
    auto queue = [this](Block* b) {
        b->SetActive(false);
        spawnPos[b->Pos.x]->AddBlock(b);
    };

    switch (kind.anim) {
    case eItemAnimType::OneCross:
    case eItemAnimType::ThreeCross:
    case eItemAnimType::BigPackage:
        BlitzHapticEnter(10);
        co_await UseItemWaitAnim(kind.anim, masterPos, gt::Vector3{});
        clearCell(_masterBlock);
        clearCell(_slaveBlock);
        queue(_masterBlock);
        queue(_slaveBlock);
        for (int i = 0; i < n; ++i) {
            ++waitCnt;
            Run(removeByItem.MatchBlockLst[i]->Remove(fireColour, countDown));
        }
        break;

    case eItemAnimType::ChangeLiner:
    case eItemAnimType::ChangePackage:
        Vibrate(static_cast<long>(n) * 50 + 1000);
        // Convert the targets one lightning at a time, then let them burst in turn.
        for (int i = 0; i < n; ++i) {
            ++waitCnt;
            Block* target = removeByItem.MatchBlockLst[i];
            co_await UseItemWaitAnim(eItemAnimType::MultiColor, masterPos, target->WorldPosition());
            target->ChangeItemSprite(target->_item, false);
            target->state = eBlockState::Idle; // so that its removal fires the new item
        }
        clearCell(_masterBlock);
        clearCell(_slaveBlock);
        queue(_masterBlock);
        queue(_slaveBlock);
        for (int i = 0; i < n; ++i) {
            co_await gt::Seconds(tuning.MultiColorItemRemoveWaitTime);
            BlitzHapticEnter(10);
            Run(removeByItem.MatchBlockLst[i]->Remove(fireColour, countDown));
        }
        break;

    case eItemAnimType::AllRemove: {
        waitCnt += 2;
        const gt::Vector3 center{static_cast<float>(mapSizeX) * 0.5f - 0.5f,
                                 static_cast<float>(mapSizeY) * 0.5f - 0.5f, 0.0f};
        // Both removers meet in the middle of the board before it clears.
        Run(_masterBlock->Move(
            center, 4, 4, [cnt = &waitCnt](int, int) { --*cnt; }, Callback{}));
        Run(_slaveBlock->Move(
            center, 4, 4, [cnt = &waitCnt](int, int) { --*cnt; }, Callback{}));
        co_await gt::Until([&waitCnt] { return waitCnt == 0; });

        clearCell(_masterBlock);
        clearCell(_slaveBlock);
        Vibrate(1250);
        UseItemWaitAnim(eItemAnimType::AllRemove, center, gt::Vector3{});
        queue(_masterBlock);
        queue(_slaveBlock);
        co_await gt::Seconds(tuning.AllMultiColorAnimWaitTime);

        // A random order drawn from the rules' stream, so a game replays from its
        // seed; equal keys keep the collection order.
        std::array<std::pair<int, int>, BlockSet::Capacity> order{};
        for (int i = 0; i < n; ++i)
            order[static_cast<std::size_t>(i)] = {gt::Random::Rules().Range(0, INT_MAX), i};
        std::stable_sort(order.begin(), order.begin() + n,
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (int k = 0; k < n; ++k) {
            co_await gt::Seconds(tuning.AllMultiColorRemoveWaitTime);
            ++waitCnt;
            Run(removeByItem.MatchBlockLst[order[static_cast<std::size_t>(k)].second]->Remove(fireColour,
                                                                                              countDown));
        }
        break;
    }

    default:
        break;
    }

    co_await gt::Until([&waitCnt] { return waitCnt == 0; });
    AddPointSystem(&removeByItem);
    if (_event) _event();
}
