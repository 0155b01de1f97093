// Points, combos and moves: the block values, the two modes' formulas for a
// removal's points, and the refresh of the score display (committed + pending).
#include "board/BlitzStack.hpp"
#include "board/Block.hpp"
#include "board/BoardView.hpp"
#include "board/GameManager.hpp"
#include "player/Data.hpp"

#include <algorithm>

namespace {

int BlockPoints(const Block* b) {
    if (!b) return 0;
    switch (b->_item) {
    case eItem::None:
        return 10;
    case eItem::Liner_Col:
    case eItem::Liner_Row:
        return 20;
    case eItem::Package:
        return 30;
    case eItem::MultiColor:
        return 40;
    }
    return 0;
}

int SumPoints(const BlockSet& blocks) {
    int sum = 0;
    for (const Block* b : blocks)
        sum += BlockPoints(b);
    return sum;
}

int CurrentCombo() {
    return Data::Inst ? Data::Inst->Combo() : 0;
}

} // namespace

void GameManager::AddPointSystem(const Match* match) {
    if (!match || !match->MasterBlock) return;
    AddPoint(SumPoints(match->RemoveBlockLst));
}

void GameManager::AddPointSystem(const BlockSet& beGoingToRemoveBlocks) {
    AddPoint(SumPoints(beGoingToRemoveBlocks));
}

void GameManager::AddPoint(int value) {
    if (value < 1) return;
    const int c = CurrentCombo();
    switch (_mode) {
    case eGameMode::Endless:
        _scoreTemp += (value * std::min(c + 1, 3) + c + 1) * 10;
        break;
    case eGameMode::Blitz: {
        // Without a blitz system the stack stands at level 0 with no bonus.
        const int bonus = _blitzSys ? _blitzSys->BonusStack() : 1;
        const int stack = _blitzSys ? _blitzSys->StackIndex() : 0;
        _scoreTemp += value * bonus * (c + 1) * (stack + 1);
        break;
    }
    default:
        break;
    }
    if (BoardView::Inst) BoardView::Inst->SetScoreTxt(_scoreTemp + (Data::Inst ? Data::Inst->Score() : 0));
}

void GameManager::AddComboCount(int combo) {
    if (Data::Inst) Data::Inst->SetCombo(Data::Inst->Combo() + combo);
}

void GameManager::AddMoveCount() {
    if (Data::Inst) Data::Inst->SetMoveCount(Data::Inst->MoveCount() + 1);
}
