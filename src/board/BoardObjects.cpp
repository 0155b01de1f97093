// Builds the scene objects behind blocks, tiles and spawn points.
#include "board/BoardObjects.hpp"

#include "platform/Engine.hpp"
#include "presentation/atlas/AtlasManager.hpp"

namespace board {

// Each Make function builds nodes under the given parent and links them to a component that the
// caller receives. That link is a plain pointer that owns nothing, so the two lifetimes must be
// ended together, with DestroyObject handling the node's side.
const std::string& BlockLayer() {
    static const std::string layer = "Block";
    return layer;
}

std::unique_ptr<Block> MakeBlock(GameManager* board, gt::Node* parent, gt::Vector3 pos) {
    gt::Node* node = parent->CreateChild("Block");
    node->SetPosition(pos);

    gt::Node* spr = node->CreateChild("Sprite");
    spr->sprite = gt::SpriteRenderer{};
    spr->sprite->sortingOrder = BlockSortingOrder;
    spr->collider = gt::BoxCollider2D{{1, 1}, BlockLayer(), true};

    // A child of the sprite, so hiding the block hides its overlay too.
    gt::Node* package = spr->CreateChild("Package");
    package->sprite = gt::SpriteRenderer{};
    package->sprite->sortingOrder = PackageSortingOrder;
    package->sprite->sprite =
        AtlasManager::Inst ? AtlasManager::Inst->GetSprite(eAtlasType::Item, "item_package") : nullptr;
    package->SetActive(false);

    auto block = std::make_unique<Block>(node, spr, package, board);
    // The collider sits on the sprite, so a hit there needs its own link to the block; the
    // constructor links only the parent node.
    spr->component = block.get();
    return block;
}

std::unique_ptr<Tile> MakeTile(gt::Node* parent, gt::Vector3 pos) {
    gt::Node* node = parent->CreateChild("Tile");
    node->SetPosition(pos);
    node->sprite = gt::SpriteRenderer{};
    node->sprite->sortingOrder = TileSortingOrder;
    auto tile = std::make_unique<Tile>(node, node);
    node->component = tile.get();
    return tile;
}

std::unique_ptr<SpawnPos> MakeSpawn(gt::Node* parent, gt::Vector3 pos) {
    gt::Node* node = parent->CreateChild("SpawnPos");
    node->SetPosition(pos);
    auto spawn = std::make_unique<SpawnPos>(node);
    node->component = spawn.get();
    return spawn;
}

void DestroyObject(gt::Node* node) {
    if (!node) return;
    // The node outlives this call until the deferred destruction, so its link is cut now, before
    // the component can go away. A node without a parent is not destroyed here.
    node->component = nullptr;
    if (gt::Node* parent = node->Parent()) gt::Engine::DestroyLater(parent->Detach(node));
}

} // namespace board
