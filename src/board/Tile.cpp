// Board cells and spawn points: the checkerboard look of the cells and the
// queue of reserve blocks each column refills from.
#include "board/Tile.hpp"

#include "board/Block.hpp"
#include "presentation/atlas/AtlasManager.hpp"

#include <fmt/format.h>

void Tile::Init(int x, int y, int type_) {
    posIdx_x = x;
    posIdx_y = y;
    type = type_;
    SetTileImg();
}

void Tile::SetTileImg() {
    if (!_spr || !_spr->sprite) return;
    const std::string name = fmt::format("border_{:02}", (posIdx_x + posIdx_y) % 2);
    _spr->sprite->sprite =
        AtlasManager::Inst ? AtlasManager::Inst->GetSprite(eAtlasType::Item, name) : nullptr;
}

void SpawnPos::Init(int x, int y) {
    posIdx_x = x;
    posIdx_y = y;
}

void SpawnPos::AddBlock(Block* block) {
    // Plain cell coordinates: the board keeps one world unit per cell.
    block->SetWorldPosition({static_cast<float>(posIdx_x), static_cast<float>(posIdx_y), 0});
    block->SetActive(false);
    spawnQueue.Enqueue(block);
}

Block* SpawnPos::SetFallBlock() {
    Block* block = spawnQueue.Dequeue();
    if (!block) return nullptr;
    block->SetWorldPosition({static_cast<float>(posIdx_x), static_cast<float>(posIdx_y), 0});
    block->Init(posIdx_x, posIdx_y);
    QueueCnt = spawnQueue.Count();
    return block;
}
