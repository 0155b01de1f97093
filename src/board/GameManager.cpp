// The board owner's life and its per-frame step: the pointer press that selects
// a block (or fires an armed bomb) and the countdown to the hint.
#include "board/GameManager.hpp"

#include "board/BlitzStack.hpp"
#include "board/BoardObjects.hpp"
#include "board/BoardView.hpp"
#include "platform/Frame.hpp"
#include "platform/Input.hpp"

GameManager::GameManager(gt::Node* boardRoot, BlitzStack* blitzSys)
    : _blitzSys(blitzSys), _boardRoot(boardRoot) {
    if (!Inst) Inst = this;
    _prevBoard = _boards;
    _boards = this;
    _titleRoot = _boardRoot->CreateChild("Tiles");
    _blockRoot = _boardRoot->CreateChild("Blocks");
    _spwanRoot = _boardRoot->CreateChild("SpawnPoints");
    // Room for the largest hint once, so the move search never grows it in play.
    hintCombine.reserve(BlockSet::Capacity);
}

GameManager::~GameManager() {
    _sequences.StopAll();
    DestroyBoardObjects();
    for (gt::Node* root : {_titleRoot, _blockRoot, _spwanRoot, _cursor})
        board::DestroyObject(root);
    if (Inst == this) Inst = nullptr;
    if (_boards == this) {
        _boards = _prevBoard;
    } else {
        for (GameManager* b = _boards; b; b = b->_prevBoard)
            if (b->_prevBoard == this) {
                b->_prevBoard = _prevBoard;
                break;
            }
    }
}

namespace {

// A popup or an advertisement covers the board: its presses are not the board's.
bool BoardCovered() {
    return BoardView::Inst && BoardView::Inst->BlocksBoard();
}

} // namespace

Block* GameManager::BlockAt(gt::Vector3 world) const {
    gt::Node* hit = gt::Physics2D::OverlapPoint(*_blockRoot, {world.x, world.y}, board::BlockLayer());
    for (gt::Node* n = hit; n && n != _blockRoot; n = n->Parent())
        if (n->component) return static_cast<Block*>(n->component);
    return nullptr;
}

// Once the Blitz clock has run out, the end watcher only waits for the board to
// settle; a press in the frame the last turn ends would otherwise start another
// turn before the watcher sees the idle board, and a quick player could keep the
// game going for ever.
bool GameManager::BlitzTimeUp() const {
    return _blitzTimeUp;
}

bool GameManager::BombCanFire() const {
    // A bomb goes off only on a still board (between turns, or with no move
    // left) and never through a popup: a blast started during a fall would run
    // a second fall over the first.
    return _currBooster == eBooster::Bomb && _bombCnt > 0 &&
           (_state == eState::Idle || _state == eState::NoMatch) && !BoardCovered();
}

bool GameManager::CanSelect() const {
    return _currBooster == eBooster::None && _state == eState::Idle && !BoardCovered() && !BlitzTimeUp() &&
           !_currSelectBlock;
}

void GameManager::FireBomb(Block* block) {
    if (!BombCanFire() || !block) return;
    Run(UseBooster(block));
}

void GameManager::Update() {
    if (isGameEnd) return;

    if (gt::Input::PointerDown()) {
        HideBoardCursor();
        if (_currBooster == eBooster::Bomb) {
            FireBomb(BlockAt(gt::Input::PointerDownWorldPosition()));
            ShowHint(false);
        } else if (_currBooster == eBooster::None && _state == eState::Idle && !BoardCovered() &&
                   !BlitzTimeUp()) {
            // A block still selected from the last turn blocks a new press, and the
            // hint clock with it, for this frame.
            if (_currSelectBlock) return;
            // The press point is where the press happened: a quick drag may have
            // moved on within the same frame.
            const gt::Vector3 downPos = gt::Input::PointerDownWorldPosition();
            if (Block* block = BlockAt(downPos)) {
                _state = eState::Moving;
                _currSelectBlock = block;
                block->_isSelect = true;
                Run(CheckDragCo(downPos));
            }
            ShowHint(false);
        }
    } else {
        KeyboardInput();
    }

    if (_state == eState::Idle && !hintCombine.empty() && !_showingHint) {
        _hintTimer -= gt::Frame::DeltaTime();
        if (_hintTimer < 0) ShowHint(true);
    }
}
