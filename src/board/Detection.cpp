// Match detection: walks from a block along its row and column, collecting the
// equal-coloured blocks that follow one another and counting them per axis on
// the block the walk starts from; and the two-level group built from a master.
#include "board/GameManager.hpp"

namespace {

bool Horizontal(gt::Vector2 dir) {
    return gt::SameDirection(dir, gt::Vector2::Left()) || gt::SameDirection(dir, gt::Vector2::Right());
}
bool Vertical(gt::Vector2 dir) {
    return gt::SameDirection(dir, gt::Vector2::Up()) || gt::SameDirection(dir, gt::Vector2::Down());
}

} // namespace

BlockSet& GameManager::FindMatch(int x, int y, gt::Vector2 dir, eColor color, BlockSet& matchingTiles,
                                 bool isFindHint) {
    const int stepX = static_cast<int>(dir.x);
    const int stepY = static_cast<int>(dir.y);
    const bool countRow = !isFindHint && Horizontal(dir);
    const bool countCol = !isFindHint && Vertical(dir);
    Block* origin = currMap(x, y);
    int cx = x + stepX;
    int cy = y + stepY;
    while (InBoard(cx, cy)) {
        Block* b = currMap(cx, cy);
        if (!b || !origin || b->_color != color) break;
        matchingTiles.Add(b);
        if (countRow) ++origin->matchFound_Row;
        if (countCol) ++origin->matchFound_Col;
        cx += stepX;
        cy += stepY;
    }
    return matchingTiles;
}

BlockSet& GameManager::CheckMatch(Block* block, BlockSet& matchingBlocks) {
    block->matchFound_Row = 0;
    block->matchFound_Col = 0;
    const Position p = block->Pos;
    if (!InBoard(p.x, p.y)) return matchingBlocks;
    FindMatch(p.x, p.y, gt::Vector2::Up(), block->_color, matchingBlocks, false);
    FindMatch(p.x, p.y, gt::Vector2::Down(), block->_color, matchingBlocks, false);
    FindMatch(p.x, p.y, gt::Vector2::Left(), block->_color, matchingBlocks, false);
    FindMatch(p.x, p.y, gt::Vector2::Right(), block->_color, matchingBlocks, false);
    return matchingBlocks;
}

void GameManager::BuildGroup(Block* m, Match& match, GroupVariant variant) {
    match.Init();
    match.MasterBlock = m;
    if (variant == GroupVariant::BoardCheck) match.MatchBlockLst.Add(m);
    CheckMatch(m, match.MatchBlockLst);

    // The first level is what the master's own arms found; walking their arms
    // only appends, so the first `firstLevel` entries stay as they are.
    const int firstLevel = match.MatchBlockLst.Count();
    for (int i = 0; i < firstLevel; ++i) {
        Block* b = match.MatchBlockLst[i];
        if (b->Pos == m->Pos) continue;
        CheckMatch(b, match.MatchBlockLst);
    }
    match.MatchBlockLst.Add(m);
}
