// Playing the board from the keyboard: a focus cursor that the arrows move, a
// pick with Space or Enter, and a swap with the next arrow, which runs the very
// turn a drag of more than one cell runs. An armed bomb goes off under the cursor.
#include "board/BoardObjects.hpp"
#include "board/BoardView.hpp"
#include "board/GameManager.hpp"
#include "platform/Input.hpp"
#include "presentation/atlas/AtlasManager.hpp"

namespace {

constexpr int CursorSortingOrder = 6; // above blocks, items and their overlays
constexpr gt::Color CursorFocusColor{1, 1, 1, 0.9f};
constexpr gt::Color CursorPickedColor{1, 0.8f, 0.25f, 1};

gt::Vector2 ArrowPressed() {
    using gt::Input;
    using gt::Key;
    if (Input::KeyDown(Key::Left)) return gt::Vector2::Left();
    if (Input::KeyDown(Key::Right)) return gt::Vector2::Right();
    if (Input::KeyDown(Key::Up)) return gt::Vector2::Up();
    if (Input::KeyDown(Key::Down)) return gt::Vector2::Down();
    return gt::Vector2::Zero();
}

// A popup or an advertisement covers the board: the keys are theirs.
bool BoardCovered() {
    return BoardView::Inst && BoardView::Inst->BlocksBoard();
}

} // namespace

void GameManager::KeyboardInput() {
    const gt::Vector2 dir = ArrowPressed();
    const bool pick = gt::Input::KeyDown(gt::Key::Space) || gt::Input::KeyDown(gt::Key::Enter);
    const bool arrow = !gt::SameDirection(dir, gt::Vector2::Zero());
    if ((!arrow && !pick) || currMap.Empty() || BoardCovered()) return;

    if (!_cursorShown) {
        // The first key shows where the focus is; an arrow moves it only from then on.
        _cursorShown = true;
        if (!pick) {
            PlaceBoardCursor();
            return;
        }
    }

    if (_keyPicked) {
        _keyPicked = false;
        if (arrow && _state == eState::Moving && _currSelectBlock && _currSelectBlock->_isSelect) {
            // The offset of a drag points from the pointer back to the press point.
            const Position target{_cursorCell.x + static_cast<int>(dir.x),
                                  _cursorCell.y + static_cast<int>(dir.y)};
            if (InBoard(target.x, target.y)) _cursorCell = target;
            Run(SwitchBlocks({-dir.x * 1.5f, -dir.y * 1.5f, 0}));
        } else {
            CancelSelection(); // a second pick lets the block go
        }
        PlaceBoardCursor();
        return;
    }

    if (arrow) {
        const Position next{_cursorCell.x + static_cast<int>(dir.x), _cursorCell.y + static_cast<int>(dir.y)};
        if (InBoard(next.x, next.y)) _cursorCell = next;
        PlaceBoardCursor();
        return;
    }

    Block* focused = InBoard(_cursorCell.x, _cursorCell.y) ? currMap(_cursorCell.x, _cursorCell.y) : nullptr;
    if (_currBooster == eBooster::Bomb) {
        FireBomb(focused);
        ShowHint(false);
    } else if (CanSelect()) {
        if (focused) {
            _state = eState::Moving;
            _currSelectBlock = focused;
            focused->_isSelect = true;
            _keyPicked = true;
        }
        ShowHint(false);
    }
    PlaceBoardCursor();
}

void GameManager::CancelSelection() {
    _keyPicked = false;
    if (_state != eState::Moving) return;
    UnselectBlock();
    _state = eState::Idle;
}

void GameManager::HideBoardCursor() {
    if (_keyPicked) CancelSelection();
    _cursorShown = false;
    PlaceBoardCursor();
}

void GameManager::ResetBoardCursor() {
    _keyPicked = false;
    _cursorShown = false;
    _cursorCell = {mapSizeX / 2, mapSizeY / 2};
    PlaceBoardCursor();
}

void GameManager::PlaceBoardCursor() {
    if (!_cursor) {
        _cursor = _boardRoot->CreateChild("BoardCursor");
        _cursor->sprite = gt::SpriteRenderer{};
        _cursor->sprite->sortingOrder = CursorSortingOrder;
        _cursor->sprite->size = {1.15f, 1.15f};
    }
    if (!_cursor->sprite->sprite && AtlasManager::Inst)
        _cursor->sprite->sprite = AtlasManager::Inst->GetSprite(eAtlasType::Item, "fx_ring");
    _cursor->SetActive(_cursorShown && !currMap.Empty());
    _cursor->sprite->color = _keyPicked ? CursorPickedColor : CursorFocusColor;
    _cursor->localPosition = {static_cast<float>(_cursorCell.x) * scaleX,
                              static_cast<float>(_cursorCell.y) * scaleY, 0};
}
