// Sprite lookups through the current world's atlas manager.
#include "presentation/atlas/Sprites.hpp"

#include "presentation/atlas/AtlasManager.hpp"

namespace bridge {

const gt::Sprite* ItemSprite(std::string_view name) {
    return AtlasManager::Inst ? AtlasManager::Inst->GetSprite(eAtlasType::Item, name) : nullptr;
}

const gt::Sprite* UiSprite(std::string_view name) {
    return AtlasManager::Inst ? AtlasManager::Inst->GetSprite(eAtlasType::UI, name) : nullptr;
}

} // namespace bridge
