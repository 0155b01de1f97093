// The board's object templates: how a block, a tile and a spawn point are put
// together as scene objects. The objects are created under the parent given and
// owned by it (the scene graph); the returned component is owned by the caller
// (GameManager's lists), which must destroy the scene object with it.
#pragma once
#include "board/Block.hpp"
#include "board/Tile.hpp"
#include "platform/Math.hpp"
#include "platform/Scene.hpp"

#include <memory>
#include <string>

class GameManager;

namespace board {

// Drawing order on the board: tiles below blocks, the package overlay above its block.
constexpr int TileSortingOrder = 0;
constexpr int BlockSortingOrder = 1;
constexpr int PackageSortingOrder = 3;

// The physics layer that the pointer queries to find a block.
const std::string& BlockLayer();

// A block node at world point `pos` with a sprite child, which carries the
// block's 1 x 1 collider (so a hidden block is never hit) and, below it, the
// hidden package overlay showing "item_package"; the block belongs to `board`.
std::unique_ptr<Block> MakeBlock(GameManager* board, gt::Node* parent, gt::Vector3 pos);
// A cell background; its sprite is set by Tile::Init.
std::unique_ptr<Tile> MakeTile(gt::Node* parent, gt::Vector3 pos);
// A column's spawn point: an empty marker above the top row.
std::unique_ptr<SpawnPos> MakeSpawn(gt::Node* parent, gt::Vector3 pos);

// The scene object of a component goes away after the current frame.
void DestroyObject(gt::Node* node);

} // namespace board
