// Sprites by name for the game's objects: the item atlas (blocks and effects)
// and the interface atlas, null (which draws nothing) without an atlas manager.
#pragma once
#include "platform/Scene.hpp"

#include <string_view>

namespace bridge {

const gt::Sprite* ItemSprite(std::string_view name);
const gt::Sprite* UiSprite(std::string_view name);
// The interface art's own size in reference units, at which it is rasterised ahead;
// `standIn` when it has no art (its placeholder is drawn at that size) or there is no atlas.
gt::Vector2 UiSpriteSize(std::string_view name, gt::Vector2 standIn);

} // namespace bridge
