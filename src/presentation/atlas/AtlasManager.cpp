// Sprite atlases from SVG folders: listing, lookup with one report per missing
// name, and the sizes the renderer is told to expect.
#include "presentation/atlas/AtlasManager.hpp"

#include "platform/Art.hpp"
#include "platform/Assets.hpp"
#include "platform/Graphics.hpp"
#include "platform/Log.hpp"
#include "platform/Placeholder.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

const gt::Sprite* SpriteAtlas::GetSprite(std::string_view name) const {
    auto it = _entries.find(name);
    return it == _entries.end() ? nullptr : &it->second.sprite;
}

std::vector<std::string> SpriteAtlas::Names() const {
    std::vector<std::string> out;
    out.reserve(_entries.size());
    for (const auto& [name, e] : _entries)
        out.push_back(name);
    return out;
}

// Size in board cells, or in reference pixels for art added with one unit per cell. Art 64 wide
// and 128 high at 128 units per cell gives 0.5 by 1. An unknown name gives 1 by 1 without a
// report.
gt::Vector2 SpriteAtlas::UnitSize(std::string_view name) const {
    auto it = _entries.find(name);
    if (it == _entries.end()) return {1, 1};
    const Entry& e = it->second;
    return {e.artWidth / e.unitsPerCell, e.artHeight / e.unitsPerCell};
}

// May run several times on one atlas, adding to what is there. The first entry of a name wins, so
// an earlier folder takes precedence over a later one. A missing folder is logged and leaves the
// atlas as it was.
void SpriteAtlas::AddFolder(const std::string& folder, float unitsPerCell) {
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec), end;
    if (ec) {
        gt::Log("Atlas {}: no art folder {}", _name, folder);
        return;
    }
    for (; it != end; it.increment(ec)) {
        // The file check below writes to the same ec, but increment sets it anew before this test,
        // so a failed check skips one entry and does not end the listing.
        if (ec) break;
        const auto& p = it->path();
        if (p.extension() != ".svg") continue;
        // A FIFO would hold the start for ever, a folder cannot be art.
        if (!it->is_regular_file(ec)) {
            gt::Log("Atlas {}: {} is not a file, skipped", _name, p.string());
            continue;
        }
        Entry e;
        e.path = p.string();
        e.unitsPerCell = unitsPerCell;
        // Registered before its size is known, because the size is read back through the handle
        // this returns.
        e.sprite.art = gt::RegisterArtFile(e.path);
        const gt::ArtSource* art = gt::Art(e.sprite.art);
        if (!art) {
            gt::Log("Atlas {}: {} has no readable size, skipped", _name, e.path);
            continue;
        }
        e.artWidth = art->width;
        e.artHeight = art->height;
        e.sprite.name = p.stem().string();
        const std::string key = e.sprite.name;
        if (_entries.count(key)) {
            gt::Log("Atlas {}: {} is defined twice, the first one is kept", _name, key);
            continue;
        }
        _entries.emplace(key, std::move(e));
    }
}

// Needs the folders added first, since it sizes just the entries present. Art 64 units wide at 128
// per cell, drawn at 90 pixels per cell, becomes 45 pixels; very thin art is held at one pixel,
// never zero.
void SpriteAtlas::Rasterise(float pixelsPerCell) {
    for (auto& [name, e] : _entries) {
        const int w = std::max(1, static_cast<int>(std::lround(e.artWidth / e.unitsPerCell * pixelsPerCell)));
        const int h =
            std::max(1, static_cast<int>(std::lround(e.artHeight / e.unitsPerCell * pixelsPerCell)));
        e.sprite.pixelWidth = w;
        e.sprite.pixelHeight = h;
        gt::PrefetchArt(e.sprite.art, w, h);
    }
}

AtlasManager::AtlasManager() {
    if (!Inst) Inst = this;
    _placeholder.name = "missing";
    // Item art is drawn on a 128-unit square per board cell; interface art in
    // reference pixels of the 720 x 1280 canvas.
    Item.AddFolder(gt::AssetPath("art/Item"), 128.0f);
    Item.AddFolder(gt::AssetPath("art/Fx"), 128.0f);
    UI.AddFolder(gt::AssetPath("art/UI"), 1.0f);
}

AtlasManager::~AtlasManager() {
    if (_placeholder.texture >= 0) gt::FreeTexture(_placeholder.texture);
    if (Inst == this) Inst = nullptr;
}

// The texture is made on the first call that finds a renderer and then reused. Before that the
// sprite comes back with a negative texture, and a later call tries again.
const gt::Sprite& AtlasManager::Placeholder() const {
    if (_placeholder.texture < 0 && gt::HasRenderer()) {
        const gt::Image& image = gt::PlaceholderImage();
        _placeholder.texture = gt::LoadImageTexture(image);
        _placeholder.pixelWidth = image.width;
        _placeholder.pixelHeight = image.height;
    }
    return _placeholder;
}

// Never returns null: a missing name yields the placeholder, which this manager owns. Each atlas
// keeps its own set of reported names, so a name missing from both is logged once for each.
const gt::Sprite* AtlasManager::GetSprite(eAtlasType type, std::string_view name) const {
    const SpriteAtlas& atlas = type == eAtlasType::UI ? UI : Item;
    if (const gt::Sprite* s = atlas.GetSprite(name)) return s;
    // Heterogeneous lookup first: a name asked for every frame costs no allocation after its report.
    auto& reported = _reported[type == eAtlasType::UI ? 1 : 0];
    if (reported.find(name) == reported.end()) {
        reported.emplace(name);
        gt::Log("AtlasManager: no sprite \"{}\" in the {} atlas; drawing the placeholder", name,
                atlas.Name());
    }
    return &Placeholder();
}

void AtlasManager::Rasterise(float cellPixels, float uiPixelsPerUnit) {
    if (!gt::HasRenderer()) return;
    // Called for its side effect: the placeholder's texture is loaded now and not in the middle of
    // a later lookup.
    Placeholder();
    Item.Rasterise(cellPixels);
    UI.Rasterise(uiPixelsPerUnit);
    _cellPixels = cellPixels;
    _uiScale = uiPixelsPerUnit;
}
