// The board owner's life and its per-frame step: the pointer press that selects
// a block (or fires an armed bomb) and the countdown to the hint.
#include "board/GameManager.hpp"

#include "board/BoardObjects.hpp"
#include "platform/Frame.hpp"
#include "platform/Input.hpp"
#include "player/UIManager.hpp"

GameManager::GameManager(gt::Node* boardRoot, BlitzSystem* blitzSys)
    : _blitzSys(blitzSys), _boardRoot(boardRoot) {
    if (!Inst) Inst = this;
    _titleRoot = _boardRoot->CreateChild("Tiles");
    _blockRoot = _boardRoot->CreateChild("Blocks");
    _spwanRoot = _boardRoot->CreateChild("SpawnPoints");
    // Room for the largest hint once, so the move search never grows it in play.
    hintCombine.reserve(BlockSet::Capacity);
}

GameManager::~GameManager() {
    _sequences.StopAll();
    DestroyBoardObjects();
    for (gt::Node* root : {_titleRoot, _blockRoot, _spwanRoot})
        board::DestroyObject(root);
    if (Inst == this) Inst = nullptr;
}

namespace {

// A popup or an advertisement covers the board: its presses are not the board's.
bool BoardCovered() {
    return UIManager::Inst && UIManager::Inst->BlocksBoard();
}

} // namespace

Block* GameManager::BlockAtScreenPoint(gt::Vector2 screen, gt::Vector3* worldOut) const {
    const gt::Vector3 world = gt::Camera::Main().ScreenToWorldPoint(screen);
    if (worldOut) *worldOut = world;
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

void GameManager::Update() {
    if (isGameEnd) return;

    if (_currBooster == eBooster::Bomb) {
        // A press on a popup's button is not a bomb tap on the board beneath it.
        if (gt::Input::PointerDown() && !BoardCovered()) {
            if (Block* block = BlockAtScreenPoint(gt::Input::PointerPosition(), nullptr))
                Run(UseBooster(block));
            ShowHint(false);
        }
    } else if (_currBooster == eBooster::None && _state == eState::Idle && !BoardCovered() &&
               !BlitzTimeUp() && gt::Input::PointerDown()) {
        // A block still selected from the last turn blocks a new press, and the
        // hint clock with it, for this frame.
        if (_currSelectBlock) return;
        gt::Vector3 downPos;
        if (Block* block = BlockAtScreenPoint(gt::Input::PointerPosition(), &downPos)) {
            _state = eState::Moving;
            _currSelectBlock = block;
            block->_isSelect = true;
            Run(CheckDragCo(downPos));
        }
        ShowHint(false);
    }

    if (_state == eState::Idle && !hintCombine.empty() && !_showingHint) {
        _hintTimer -= gt::Frame::DeltaTime();
        if (_hintTimer < 0) ShowHint(true);
    }
}
