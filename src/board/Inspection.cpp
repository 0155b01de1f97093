// Looking at a still board: the search for a possible move (with the hint it
// arms and, in Endless mode, the count it shows), the hint pulse, the re-deal
// when no move is left, and the board check that resolves every line a fall made.
#include "board/GameManager.hpp"
#include "flow/GameUI.hpp"
#include "player/Data.hpp"
#include "player/UIManager.hpp"

#include <algorithm>

namespace {

GameUI* Hud() { return UIManager::Inst ? UIManager::Inst->GetGameUI() : nullptr; }

constexpr float HintDelay = 2.0f;

} // namespace

void GameManager::FindMatchSystem() {
    hintCombine.clear();
    if (FindPossibleMatch()) {
        _hintTimer = HintDelay;
        return;
    }
    _state = eState::NoMatch;
    if (_mode == eGameMode::Blitz) {
        if (GameUI* ui = Hud()) ui->ShowNoMatch();
        ShuffleBlock();
    }
    // Endless: the board keeps NoMatch until the end watcher answers it.
}

bool GameManager::FindPossibleMatch() {
    _matchCnt = 0;
    const bool blitz = _mode == eGameMode::Blitz;
    bool done = false;
    BlockSet found;

    for (int x = 0; x < mapSizeX && !done; ++x) {
        for (int y = 0; y < mapSizeY && !done; ++y) {
            // The neighbours whose colour could be brought into this cell: above, below, left, right.
            const Position tries[4] = {{x, y + 1}, {x, y - 1}, {x - 1, y}, {x + 1, y}};
            bool success = false;
            for (const Position& n : tries) {
                if (!InBoard(n.x, n.y)) continue;
                found.Clear();
                CheckMatchHint(x, y, currMap(n.x, n.y)->_color, found);
                if (found.Count() >= 3) {
                    success = true;
                    break;
                }
            }
            if (!success) continue;
            if (hintCombine.empty()) hintCombine.insert(hintCombine.end(), found.begin(), found.end());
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
        if (GameUI* ui = Hud(); ui && ui->endless) ui->endless->SetMatchCount(_matchCnt);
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
    for (Block* b : hintCombine) b->Hint(_isShow);
}

void GameManager::ShuffleBlock() {
    for (int x = 0; x < mapSizeX; ++x) {
        ColorList list;
        for (int y = 0; y < mapSizeY; ++y) {
            Block* b = currMap(x, y);
            if (b->_item == eItem::None) b->Init(x, y);
            const bool h = x >= 2 && currMap(x - 1, y)->_color == b->_color && currMap(x - 2, y)->_color == b->_color;
            if (h) list.Add(b->_color);
            const bool v = y >= 2 && currMap(x, y - 1)->_color == b->_color && currMap(x, y - 2)->_color == b->_color;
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
        if (GameUI* ui = Hud()) ui->ShowPraise(combo);
    if (_event) _event(noMatch);

    if (currMap.Empty()) co_return;
    for (int x = 0; x < mapSizeX; ++x)
        for (int y = 0; y < mapSizeY; ++y)
            if (Block* b = currMap(x, y)) b->state = eBlockState::Idle;
}
