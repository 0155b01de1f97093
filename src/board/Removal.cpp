// What one match group does to the board: whether it is a match at all, which
// of its blocks burst, and which block turns into a special item instead. The
// swap turn resolves its two groups through here, the board check every block.
#include "board/GameManager.hpp"

#include <algorithm>

namespace {

bool InAreaRange(int n) {
    return n == 2 || n == 3;
}

// The group's master either becomes the new item or bursts with the others.
// `itemFired` says the master's own item has just gone off: the master then
// leaves as a plain block, so the item does not play its whole show a second
// time over an area it has already emptied.
void MasterStep(GameManager& gm, Block* master, eItem createItemType, bool itemFired, int& waitCnt) {
    if (createItemType != eItem::None) {
        // A master taken by its own chain is already in a spawn queue; it stays plain.
        if (master->state == eBlockState::WaitSpawn) return;
        master->_item = createItemType;
        master->ChangeItemSprite(createItemType, false);
        ++gm.stats.made[static_cast<std::size_t>(ToInt(createItemType))];
        return;
    }
    ++waitCnt;
    const eItem carried = master->_item;
    if (itemFired) master->_item = eItem::None;
    gm.Run(master->Remove(master->_color, [cnt = &waitCnt] { --*cnt; }));
    // A plain removal is over by now; the master keeps its item for the score.
    master->_item = carried;
}

} // namespace

gt::Seq GameManager::RemoveOrChangeBlocks(Match match, BoolCallback matchEvent) {
    int waitCnt = 0;
    bool isMatch = false;
    auto countDown = [cnt = &waitCnt] { --*cnt; };

    if (match.MatchBlockLst.Count() > 2) {
        int maxRow = 0;
        int maxCol = 0;
        for (Block* b : match.MatchBlockLst) {
            maxRow = std::max(maxRow, b->matchFound_Row);
            maxCol = std::max(maxCol, b->matchFound_Col);
        }
        Block* masterBlock = nullptr;
        eItem createItemType = eItem::None;

        if (InAreaRange(maxRow) && InAreaRange(maxCol)) {
            // Two crossing lines: the item goes on the crossing, wherever the swap was.
            if (_itemMake) createItemType = eItem::Package;
            isMatch = true;
            for (Block* b : match.MatchBlockLst) {
                if (b->matchFound_Row == maxRow && b->matchFound_Col == maxCol) {
                    masterBlock = b;
                    break;
                }
            }
            if (masterBlock) {
                const bool fired = masterBlock->_item != eItem::None;
                if (fired) co_await masterBlock->UseItem(masterBlock->_color);
                MasterStep(*this, masterBlock, createItemType, fired, waitCnt);
                match.RemoveBlockLst.Add(masterBlock);
                const Position m = masterBlock->Pos;
                for (int i = 0; i < match.MatchBlockLst.Count(); ++i) {
                    Block* b = match.MatchBlockLst[i];
                    if (b == masterBlock) continue;
                    const bool sameColumn = b->Pos.x == m.x && b->Pos.y != m.y;
                    const bool sameRow = b->Pos.y == m.y && b->Pos.x != m.x;
                    if (!sameColumn && !sameRow) continue;
                    ++waitCnt;
                    Run(b->Remove(b->_color, countDown));
                    match.RemoveBlockLst.Add(b);
                }
            }
        } else if (match.MasterBlock && InBoard(match.MasterBlock->Pos.x, match.MasterBlock->Pos.y) &&
                   (masterBlock = currMap(match.MasterBlock->Pos.x, match.MasterBlock->Pos.y)) != nullptr) {
            // A straight line, judged by the master's own counters.
            const int r = masterBlock->matchFound_Row;
            const int c = masterBlock->matchFound_Col;
            const bool isRow = r >= 2 && r > c;
            const bool isColumn = !isRow && c >= 2;
            if (isRow || isColumn) {
                const int length = isRow ? r : c;
                if (_itemMake) {
                    if (length == 3)
                        createItemType = isRow ? eItem::Liner_Col : eItem::Liner_Row;
                    else if (length >= 4)
                        createItemType = eItem::MultiColor;
                }
                const bool fired = masterBlock->_item != eItem::None;
                if (fired) co_await masterBlock->UseItem(masterBlock->_color);
                MasterStep(*this, masterBlock, createItemType, fired, waitCnt);
                isMatch = true;
                match.RemoveBlockLst.Add(masterBlock);
                const Position m = masterBlock->Pos;
                for (int i = 0; i < match.MatchBlockLst.Count(); ++i) {
                    Block* b = match.MatchBlockLst[i];
                    if (b == masterBlock) continue;
                    const bool inLine =
                        isRow ? (b->Pos.y == m.y && b->Pos.x != m.x) : (b->Pos.x == m.x && b->Pos.y != m.y);
                    if (!inLine) continue;
                    match.RemoveBlockLst.Add(b);
                    ++waitCnt;
                    Run(b->Remove(b->_color, countDown));
                }
            }
        }
    }

    co_await gt::Until([&waitCnt] { return waitCnt == 0; });
    AddPointSystem(&match);
    if (matchEvent) matchEvent(isMatch);
}
