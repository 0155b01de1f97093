// Looking at a still board: the search for a possible move (with the hint it
// arms and, in Endless mode, the count it shows), the hint pulse, the re-deal
// when no move is left, and the board check that resolves every line a fall made.
#include "board/BoardView.hpp"
#include "board/GameManager.hpp"
#include "player/Data.hpp"

#include <algorithm>
#include <array>

namespace {

BoardView* Hud() {
    return BoardView::Inst;
}

constexpr float HintDelay = 2.0f;

} // namespace

void GameManager::FindMatchSystem() {
    hintCombine.clear();
    if (FindPossibleMatch()) {
        _hintTimer = HintDelay;
        return;
    }
    _state = eState::NoMatch;
    ++stats.deadBoards;
    if (_mode == eGameMode::Blitz) {
        if (BoardView* ui = Hud()) ui->ShowNoMatch();
        ShuffleBlock();
    }
    // Endless: the board keeps NoMatch until the end watcher answers it.
}

bool GameManager::FindPossibleMatch() {
    _matchCnt = 0;
    const bool blitz = _mode == eGameMode::Blitz;
    bool done = false;

    // The colours of the board in one small array, walked far more cheaply than
    // the blocks themselves. The walks below count exactly the blocks that
    // CheckMatchHint would collect (the four arms never share a cell), so the
    // set itself is built only for the hint.
    constexpr int MaxCells = 16 * 16;
    std::array<eColor, MaxCells> colours;
    const int w = mapSizeX, h = mapSizeY;
    const bool cached = w * h <= MaxCells;
    if (cached)
        for (int x = 0; x < w; ++x)
            for (int y = 0; y < h; ++y)
                colours[static_cast<std::size_t>(x * h + y)] = currMap(x, y)->_color;
    const auto colourAt = [&](int x, int y) {
        return cached ? colours[static_cast<std::size_t>(x * h + y)] : currMap(x, y)->_color;
    };
    const auto run = [&](int x, int y, int dx, int dy, eColor c) {
        int n = 0;
        for (x += dx, y += dy; x >= 0 && y >= 0 && x < w && y < h && colourAt(x, y) == c; x += dx, y += dy)
            ++n;
        return n;
    };
    const auto armsOf = [&](int x, int y, eColor c) {
        return run(x, y, 0, 1, c) + run(x, y, 0, -1, c) + run(x, y, -1, 0, c) + run(x, y, 1, 0, c);
    };

    for (int x = 0; x < w && !done; ++x) {
        for (int y = 0; y < h && !done; ++y) {
            // The neighbours whose colour could be brought into this cell: above, below, left, right.
            const Position tries[4] = {{x, y + 1}, {x, y - 1}, {x - 1, y}, {x + 1, y}};
            const Position* success = nullptr;
            for (const Position& n : tries) {
                if (!InBoard(n.x, n.y)) continue;
                if (armsOf(x, y, colourAt(n.x, n.y)) >= 3) {
                    success = &n;
                    break;
                }
            }
            if (!success) continue;
            if (hintCombine.empty()) {
                BlockSet found;
                CheckMatchHint(x, y, currMap(success->x, success->y)->_color, found);
                hintCombine.insert(hintCombine.end(), found.begin(), found.end());
            }
            if (blitz)
                done = true;
            else
                ++_matchCnt;
        }
    }

    if (hintCombine.empty()) {
        const auto inHint = [this](const Block* b) {
            return std::find(hintCombine.begin(), hintCombine.end(), b) != hintCombine.end();
        };
        for (int x = 0; x < mapSizeX && !done; ++x) {
            for (int y = 0; y < mapSizeY && !done; ++y) {
                Block* b = currMap(x, y);
                if (b->_item == eItem::None) continue;
                if (b->_item == eItem::MultiColor) {
                    if (hintCombine.empty()) hintCombine.push_back(b);
                    if (blitz)
                        done = true;
                    else
                        ++_matchCnt;
                    continue;
                }
                const Position neighbours[4] = {{x, y + 1}, {x, y - 1}, {x - 1, y}, {x + 1, y}};
                for (const Position& n : neighbours) {
                    if (!InBoard(n.x, n.y)) continue;
                    Block* other = currMap(n.x, n.y);
                    if (other->_item == eItem::None) continue;
                    if (hintCombine.empty()) {
                        hintCombine.push_back(b);
                        hintCombine.push_back(other);
                    }
                    if (blitz) {
                        done = true;
                        break;
                    }
                    if (!inHint(b)) ++_matchCnt;
                }
            }
        }
    }

    if (_mode == eGameMode::Endless)
        if (BoardView* ui = Hud(); ui && ui->HasEndlessPanel()) ui->SetMatchCount(_matchCnt);
    return !hintCombine.empty();
}

BlockSet& GameManager::CheckMatchHint(int x, int y, eColor color, BlockSet& matchingBlocks) {
    FindMatch(x, y, gt::Vector2::Up(), color, matchingBlocks, true);
    FindMatch(x, y, gt::Vector2::Down(), color, matchingBlocks, true);
    FindMatch(x, y, gt::Vector2::Left(), color, matchingBlocks, true);
    FindMatch(x, y, gt::Vector2::Right(), color, matchingBlocks, true);
    return matchingBlocks;
}

void GameManager::ShowHint(bool _isShow) {
    _showingHint = _isShow;
    if (!_isShow) _hintTimer = HintDelay;
    for (Block* b : hintCombine)
        b->Hint(_isShow);
}

void GameManager::ShuffleBlock() {
    ++stats.shuffles;
    for (int x = 0; x < mapSizeX; ++x) {
        ColorList list;
        for (int y = 0; y < mapSizeY; ++y) {
            Block* b = currMap(x, y);
            if (b->_item == eItem::None) b->Init(x, y);
            const bool h =
                x >= 2 && currMap(x - 1, y)->_color == b->_color && currMap(x - 2, y)->_color == b->_color;
            if (h) list.Add(b->_color);
            const bool v =
                y >= 2 && currMap(x, y - 1)->_color == b->_color && currMap(x, y - 2)->_color == b->_color;
            if (v) list.Add(b->_color);
            if (list.Empty()) continue;

            if (b->_item != eItem::None) {
                // An item keeps its colour: the line is broken at its left or lower neighbour.
                if (h) {
                    list.Clear();
                    Block* left = currMap(x - 1, y);
                    list.Add(left->_color);
                    if (y + 1 < mapSizeY) list.Add(currMap(x - 1, y + 1)->_color);
                    if (y >= 1) list.Add(currMap(x - 1, y - 1)->_color);
                    left->ChangeExceptColor(list);
                }
                if (v) {
                    list.Clear();
                    Block* down = currMap(x, y - 1);
                    list.Add(down->_color);
                    if (x >= 1) list.Add(currMap(x - 1, y - 1)->_color);
                    if (x + 1 < mapSizeX) list.Add(currMap(x + 1, y - 1)->_color);
                    down->ChangeExceptColor(list);
                }
                list.Clear();
                continue;
            }

            if (x > 0) list.Add(currMap(x - 1, y)->_color);
            if (x + 1 < mapSizeX) list.Add(currMap(x + 1, y)->_color);
            if (y > 0) list.Add(currMap(x, y - 1)->_color);
            if (y + 1 < mapSizeY) list.Add(currMap(x, y + 1)->_color);
            b->ChangeExceptColor(list);
            list.Clear();
        }
    }

    Run(AllInspectNoMatch([this](bool noMatch) {
        if (noMatch) {
            InspectionEnd();
            FindMatchSystem();
        } else {
            Run(Falling());
        }
    }));
}

gt::Seq GameManager::AllInspectNoMatch(BoolCallback _event) {
    bool noMatch = true;
    int waitCnt = 0;
    Match group;
    for (int x = 0; x < mapSizeX; ++x) {
        for (int y = 0; y < mapSizeY; ++y) {
            Block* b = currMap(x, y);
            if (!b || b->CheckRemove()) continue;
            BuildGroup(b, group, GroupVariant::BoardCheck);
            // A group of two or fewer is never a match: its removal run would
            // only report false a frame later, which changes nothing here
            // (the check still waits its frame below), so it is not started.
            if (group.MatchBlockLst.Count() <= 2) continue;
            ++waitCnt;
            Run(RemoveOrChangeBlocks(group, [this, flag = &noMatch, cnt = &waitCnt](bool value) {
                --*cnt;
                if (*flag) *flag = !value;
                if (value) AddComboCount(1);
            }));
        }
    }

    co_await gt::Until([cnt = &waitCnt] { return *cnt == 0; });

    const int combo = Data::Inst ? Data::Inst->Combo() : 0;
    if (noMatch && _mode == eGameMode::Endless && combo >= 2)
        if (BoardView* ui = Hud()) ui->ShowPraise(combo);
    if (_event) _event(noMatch);

    if (currMap.Empty()) co_return;
    for (int x = 0; x < mapSizeX; ++x)
        for (int y = 0; y < mapSizeY; ++y)
            if (Block* b = currMap(x, y)) b->state = eBlockState::Idle;
}
