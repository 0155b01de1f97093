// Sprites by name for the game's objects: the item atlas (blocks and effects)
// and the interface atlas, null (which draws nothing) without an atlas manager.
#pragma once
#include "platform/Scene.hpp"

#include <string_view>

namespace bridge {

const gt::Sprite* ItemSprite(std::string_view name);
const gt::Sprite* UiSprite(std::string_view name);

} // namespace bridge
