// Sprite lookups through the current world's atlas manager.
#include "presentation/atlas/Sprites.hpp"

#include "presentation/atlas/AtlasManager.hpp"

namespace bridge {

// Forwards each name to the current world's manager and checks that one exists on every call, so
// callers need no check of their own.
const gt::Sprite* ItemSprite(std::string_view name) {
    return AtlasManager::Inst ? AtlasManager::Inst->GetSprite(eAtlasType::Item, name) : nullptr;
}

const gt::Sprite* UiSprite(std::string_view name) {
    return AtlasManager::Inst ? AtlasManager::Inst->GetSprite(eAtlasType::UI, name) : nullptr;
}

gt::Vector2 UiSpriteSize(std::string_view name, gt::Vector2 standIn) {
    // Asks the atlas itself, whose null marks missing art; the manager's lookup gives the
    // placeholder instead.
    if (!AtlasManager::Inst || !AtlasManager::Inst->UI.GetSprite(name)) return standIn;
    return AtlasManager::Inst->UI.UnitSize(name);
}

} // namespace bridge
