// The bot's reading of the board and its pointer gestures.
#include "app/Bot.hpp"

#include "app/SwapPoints.hpp"
#include "board/GameManager.hpp"
#include "platform/Graphics.hpp"
#include "platform/Input.hpp"
#include "platform/Random.hpp"
#include "platform/ui/Button.hpp"
#include "popups/PopupContainer.hpp"
#include "popups/UIManager.hpp"

#include <array>

namespace {

// Plays the board through pointer events, a small step on each BeforeFrame call. That call first
// settles whether the last gesture made a turn, then carries on any gesture in progress; only in
// the Wait phase does it answer a popup, press for an armed bomb or choose a swap. The swap comes
// from ChooseSwap, or from SwapFromHint when that finds none, and CellWorld and ScreenOf turn its
// cells into pointer positions. _phase, _idleFrames and _awaitingTurn carry the state from one
// call to the next.
constexpr int DragFrames = 3;     // moves between the press and the release
constexpr float DragReach = 1.5f; // cells: past the one-cell threshold
constexpr int ThinkFrames = 2;    // frames between the board going idle and the next press
constexpr int ReadFrames = 30;    // frames a popup is read before it is answered

} // namespace

Bot::Bot(GameManager& gm, Strategy strategy) : _gm(gm), _strategy(strategy) {}

// Keeps the upper bits of a draw. ChooseSwap draws twice for a swap, so adding or dropping a call
// changes the later choices for the same seed.
std::uint32_t Bot::NextRandom() {
    // The world's bot stream, so its choices never shift the game's.
    return static_cast<std::uint32_t>(gt::Random::Bot().Next() >> 32);
}

gt::Vector3 Bot::CellWorld(Position p) const {
    return {static_cast<float>(p.x) * _gm.scaleX, static_cast<float>(p.y) * _gm.scaleY, 0};
}

gt::Vector2 Bot::ScreenOf(gt::Vector3 world) const {
    return gt::Camera::Main().WorldToScreenPoint(world);
}

bool Bot::ReadyForInput() const {
    if (_gm.isGameEnd || _gm.currMap.Empty()) return false;
    if (UIManager::Inst && UIManager::Inst->BlocksBoard()) return false;
    return !gt::Input::PointerHeld();
}

// Works on the board as it stands and changes nothing in it: it lists the swaps worth making,
// narrows them for Greedy, then draws one. When it returns false, out is untouched.
bool Bot::ChooseSwap(Swap& out) {
    const GameManager& gm = _gm;
    const int w = gm.mapSizeX, h = gm.mapSizeY;
    if (gm.currMap.Empty()) return false;

    // The colour a cell would show after swapping a and b.
    const auto colourAfter = [&](int x, int y, Position a, Position b) {
        Position p{x, y};
        if (p == a)
            p = b;
        else if (p == b)
            p = a;
        const Block* blk = gm.currMap(p.x, p.y);
        return blk ? blk->_color : eColor::None;
    };
    // Counts the run through p along each axis with p itself as 1: the same colour at x 0 and 1
    // and p at x 2 give row 3, a line.
    const auto lineAt = [&](Position p, Position a, Position b) {
        const eColor c = colourAfter(p.x, p.y, a, b);
        if (c == eColor::None) return false;
        int row = 1, col = 1;
        for (int x = p.x - 1; x >= 0 && colourAfter(x, p.y, a, b) == c; --x)
            ++row;
        for (int x = p.x + 1; x < w && colourAfter(x, p.y, a, b) == c; ++x)
            ++row;
        for (int y = p.y - 1; y >= 0 && colourAfter(p.x, y, a, b) == c; --y)
            ++col;
        for (int y = p.y + 1; y < h && colourAfter(p.x, y, a, b) == c; ++y)
            ++col;
        return row >= 3 || col >= 3;
    };

    // A cell offers at most two pairs, so 2 * 16 * 16 = 512 entries hold the swaps of a board up
    // to 16 by 16; the check on count guards the array beyond that.
    std::array<Swap, 2 * 16 * 16> candidates{};
    int count = 0;
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y) {
            const Position a{x, y};
            const Position ends[2] = {{x + 1, y}, {x, y + 1}};
            for (const Position& b : ends) {
                if (b.x >= w || b.y >= h) continue;
                const Block* ba = gm.currMap(a.x, a.y);
                const Block* bb = gm.currMap(b.x, b.y);
                if (!ba || !bb) continue;
                // One MultiColor block is enough to make a swap worth listing; other items count
                // only when both blocks hold one.
                const bool items = ba->_item == eItem::MultiColor || bb->_item == eItem::MultiColor ||
                                   (ba->_item != eItem::None && bb->_item != eItem::None);
                if (!items && !lineAt(a, a, b) && !lineAt(b, a, b)) continue;
                if (count < static_cast<int>(candidates.size()))
                    candidates[static_cast<std::size_t>(count++)] = {a, b};
            }
        }
    if (count == 0) return false;
    if (_strategy == Strategy::Greedy) {
        // The best swaps move to the front; the pick is among them.
        int best = -1, bestCount = 0;
        for (int i = 0; i < count; ++i) {
            const Swap& s = candidates[static_cast<std::size_t>(i)];
            const int points = ImmediatePoints(gm, s.from, s.to);
            // With points 30, 60, 60 the first 60 resets bestCount to 0 and overwrites slot 0, the
            // second goes to slot 1, and count becomes 2. bestCount never passes i, so no unread
            // swap is overwritten.
            if (points > best) {
                best = points;
                bestCount = 0;
            }
            if (points == best) candidates[static_cast<std::size_t>(bestCount++)] = s;
        }
        count = bestCount;
    }
    const Swap pick = candidates[NextRandom() % static_cast<std::uint32_t>(count)];
    // Either end may be the dragged one.
    out = (NextRandom() & 1u) ? pick : Swap{pick.to, pick.from};
    return true;
}

// Takes the first neighbour that fits, in the order of around, without checking that the swap
// lines up; a gesture that makes no turn is cleared later by BeforeFrame.
bool Bot::SwapFromHint(Swap& out) const {
    // The hint names the blocks that would line up; the move brings the first
    // of them into a neighbouring cell that is not part of the hint.
    if (_gm.hintCombine.empty()) return false;
    const Block* first = _gm.hintCombine.front();
    const Position p = first->Pos;
    const Position around[4] = {{p.x, p.y - 1}, {p.x, p.y + 1}, {p.x - 1, p.y}, {p.x + 1, p.y}};
    for (const Position& n : around) {
        if (!_gm.InBoard(n.x, n.y)) continue;
        const Block* other = _gm.currMap(n.x, n.y);
        bool inHint = false;
        for (const Block* b : _gm.hintCombine)
            inHint = inHint || b == other;
        if (inHint) continue;
        out = {p, n};
        return true;
    }
    return false;
}

bool Bot::AnswerPopup() {
    UIManager* ui = UIManager::Inst;
    if (!ui || ui->OpenPopupStk.empty()) {
        _popupFrames = 0;
        return false;
    }
    PopupContainer* popups = ui->Popup();
    // Returning true here keeps BeforeFrame from playing behind the popup; with ReadFrames at 30
    // the answer comes on the 30th call at the earliest.
    if (!popups || ++_popupFrames < ReadFrames) return true;
    const APopup* top = ui->OpenPopupStk.back();
    gt::ui::Button* answer = nullptr;
    if (top == &popups->PausePopup())
        answer = popups->PausePopup()._resumeBtn;
    else if (top == &popups->AskUseBoosterPopup())
        answer = popups->AskUseBoosterPopup()._okBtn;
    else if (top == &popups->RewardPopup())
        answer = popups->RewardPopup()._noBtn;
    else if (top == &popups->GetRewardPopup())
        answer = popups->GetRewardPopup()._okBtn;
    if (answer && answer->IsInteractable()) {
        _popupFrames = 0;
        ++_answers;
        // Kept so the release in the next call lands where the press did, even if the button has
        // moved.
        _buttonAt = gt::Canvas::ToScreen(answer->CanvasRect().Center());
        gt::Input::PointerPressed(_buttonAt);
        _phase = Phase::Button;
    }
    return true;
}

void Bot::BeforeFrame() {
    using gt::Input;
    if (_awaitingTurn) {
        if (_gm._state == eState::Inspect || _gm._state == eState::Falling) {
            ++_turns;
            _awaitingTurn = false;
        } else if (_phase == Phase::Wait && _gm._state != eState::Moving && !_gm._currSelectBlock) {
            _awaitingTurn = false; // the gesture did not make a turn
        }
    }

    switch (_phase) {
    case Phase::Drag: {
        ++_step;
        // With DragFrames at 3 the steps move to 1/3, 2/3 and all of the way, and the fourth
        // releases.
        const float t = static_cast<float>(_step) / DragFrames;
        const gt::Vector3 at = _fromWorld + (_toWorld - _fromWorld) * (t > 1.0f ? 1.0f : t);
        if (_step <= DragFrames) {
            Input::PointerMoved(ScreenOf(at));
        } else {
            Input::PointerReleased(ScreenOf(_toWorld));
            _phase = Phase::Wait;
            _idleFrames = 0;
        }
        return;
    }
    case Phase::Tap:
        Input::PointerReleased(ScreenOf(_fromWorld));
        _phase = Phase::Wait;
        _idleFrames = 0;
        return;
    case Phase::Button:
        Input::PointerReleased(_buttonAt);
        _phase = Phase::Wait;
        _idleFrames = 0;
        return;
    case Phase::Wait:
        break;
    }

    if (AnswerPopup()) {
        _idleFrames = 0;
        return;
    }

    if (!ReadyForInput() || _awaitingTurn) {
        _idleFrames = 0;
        return;
    }

    // Handled before the booster test below, which would otherwise leave the bot waiting for as
    // long as the bomb is armed. On an 8 by 8 board the press lands on cell (4, 4).
    if (_gm._currBooster == eBooster::Bomb) {
        _fromWorld = CellWorld({_gm.mapSizeX / 2, _gm.mapSizeY / 2});
        Input::PointerPressed(ScreenOf(_fromWorld));
        _phase = Phase::Tap;
        _awaitingTurn = true;
        return;
    }
    if (_gm._state != eState::Idle || _gm._currSelectBlock || _gm._currBooster != eBooster::None) {
        _idleFrames = 0;
        return;
    }
    if (++_idleFrames < ThinkFrames) return;

    Swap swap;
    if (!ChooseSwap(swap)) {
        if (!SwapFromHint(swap)) return;
        ++_hintSwaps;
    }
    _fromWorld = CellWorld(swap.from);
    const gt::Vector3 to = CellWorld(swap.to);
    // From cell x 2 to x 3 the drag ends at 2 + 1 * 1.5 = 3.5, in cells.
    _toWorld = _fromWorld + (to - _fromWorld) * DragReach;
    Input::PointerPressed(ScreenOf(_fromWorld));
    _phase = Phase::Drag;
    _step = 0;
    _awaitingTurn = true;
}
