// The game's two sprite atlases, "Item" (blocks, items, tiles, reward icons and
// the effect art) and "UI" (backgrounds, arrows, panels), built from the SVG files
// under assets/art/. Every name is known as soon as the manager exists. Each sprite
// is registered art: the renderer rasterises it at exactly the size it is drawn at
// (off the main thread, cached on disk). Rasterise tells it the sizes to expect at
// the current drawing scale, so they are ready before they first show.
//
// Lifetime: the first instance of a world becomes Inst; a later duplicate leaves
// Inst alone. Sprite pointers stay valid while the manager lives. Destroy it
// before the backend (the renderer holds the rasters; the sprites only name the art).
// Inst contract: per world, optional: every caller checks it, and without it a
// sprite is null, which draws nothing.
#pragma once
#include "platform/Scene.hpp"
#include "platform/World.hpp"

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

enum class eAtlasType { Item = 0, UI = 1 };

class SpriteAtlas {
public:
    explicit SpriteAtlas(std::string name) : _name(std::move(name)) {}

    // The sprite called `name`, or null (silently; AtlasManager reports misses).
    const gt::Sprite* GetSprite(std::string_view name) const;
    std::size_t Count() const { return _entries.size(); }
    std::vector<std::string> Names() const;
    const std::string& Name() const { return _name; }

    // Adds every *.svg of `folder` (file name without extension = sprite name).
    // `unitsPerCell` is the art's size for one drawn unit (a board cell for item
    // art, one reference pixel for interface art).
    void AddFolder(const std::string& folder, float unitsPerCell);
    // Expects every sprite at `pixelsPerCell` pixels per drawn unit (its raster size is
    // recorded in the sprite; the renderer makes the rasters in the background).
    void Rasterise(float pixelsPerCell);

    // The art's own size in drawn units (an effect strip is wider than a cell).
    gt::Vector2 UnitSize(std::string_view name) const;

private:
    struct Entry {
        gt::Sprite sprite; // sprite.art: the registered SVG
        std::string path;
        float artWidth = 0, artHeight = 0; // SVG user units
        float unitsPerCell = 1;
    };
    std::string _name;
    std::map<std::string, Entry, std::less<>> _entries;
};

class AtlasManager {
public:
    // Lists the sprites of assets/art/Item, assets/art/Fx (into Item) and assets/art/UI.
    AtlasManager();
    ~AtlasManager();
    AtlasManager(const AtlasManager&) = delete;
    AtlasManager& operator=(const AtlasManager&) = delete;

    static inline gt::WorldSlot<AtlasManager> Inst;

    // The sprite `name` from the UI atlas for UI, otherwise from the Item atlas.
    // A name with no art (its file missing or unreadable) gets the placeholder, a
    // checkerboard that shows where art is missing, with one log line per name.
    const gt::Sprite* GetSprite(eAtlasType type, std::string_view name) const;
    // The sprite drawn for missing art (its texture is made once a renderer runs).
    const gt::Sprite& Placeholder() const;

    // Expects the current drawing scale: item art at `cellPixels` pixels per board
    // cell, interface art at `uiPixelsPerUnit` pixels per reference unit. Does
    // nothing without a renderer.
    void Rasterise(float cellPixels, float uiPixelsPerUnit);
    float RasterisedCellPixels() const { return _cellPixels; }
    float RasterisedUiScale() const { return _uiScale; }

    SpriteAtlas Item{"Item"};
    SpriteAtlas UI{"UI"};

private:
    mutable std::set<std::string, std::less<>> _reported[2]; // per atlas, names already reported
    mutable gt::Sprite _placeholder;
    float _cellPixels = 0, _uiScale = 0;
};
