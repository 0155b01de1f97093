// One gem of the board. A block is a scene object (its node, with a sprite child,
// a package overlay child and a collider on the "Block" layer) plus the state the
// board engine reads. Blocks are created by the board for a game and destroyed
// only when the game exits; while a game runs they move between the grid and the
// spawn queues. The block owns its hint pulse; every other sequence of a block
// (Move, Fall, Remove, UseItem) is started on GameManager, which stops them all
// before any block is destroyed.
#pragma once
#include "board/BoardTypes.hpp"
#include "platform/Math.hpp"
#include "platform/Scene.hpp"
#include "platform/Sequence.hpp"

class GameManager;

class Block {
public:
    // `node` is the block's scene object (owned by the scene graph under the
    // board's block root); `sprRenderer` and `packageImg` are children of it.
    // `board` is the board that made it and owns it (null for a block that never
    // leaves the board, as in scoring tests).
    Block(gt::Node* node, gt::Node* sprRenderer, gt::Node* packageImg, GameManager* board = nullptr);
    ~Block();
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;

    bool _isSelect = false;
    bool _checkRemove = false;
    eColor _color = eColor::Red;
    eItem _item = eItem::None;
    eBlockState state = eBlockState::Idle;
    Position Pos;
    gt::Node* _packageImg = nullptr;
    gt::Node* _sprRenderer = nullptr;
    int matchFound_Row = 0;
    int matchFound_Col = 0;
    MoveSuccess moveSuccess;
    gt::SeqHandle _hintDirector;

    gt::Node* node = nullptr;
    // The board this block belongs to: its removals and items act on this board,
    // whatever other boards the process runs.
    GameManager* _board = nullptr;

    bool CheckRemove() const { return _checkRemove; }

    void Init(int x, int y);
    void SetActive(bool isActive);
    void ChangeExceptColor(ColorList& _exceptColors);

    gt::Seq Move(gt::Vector3 pos, int moveIdxX, int moveIdxY, MoveSuccess success, Callback moveAnimEnd);
    gt::Seq Fall(gt::Vector3 pos, int moveIdxX, int moveIdxY, MoveSuccess success);

    void Hint(bool _isActive);
    gt::Seq HintCo();

    void ChangeItemSprite(eItem type, bool isInit);
    gt::Seq UseItem(eColor targetColor);
    gt::Seq Remove(eColor color, Callback _event);

    gt::Vector3 WorldPosition() const { return node->Position(); }
    void SetWorldPosition(gt::Vector3 p) { node->SetPosition(p); }

private:
    gt::SeqOwner _sequences; // the hint pulse
};
