// Sprite atlases from SVG folders: listing, lookup with one report per missing
// name, and rasterising through the platform's texture loader.
#include "presentation/atlas/AtlasManager.hpp"

#include "platform/Assets.hpp"
#include "platform/Graphics.hpp"
#include "platform/Log.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

// The value of attribute `name` in the root element `root`, or empty.
std::string Attribute(const std::string& root, const char* name) {
    const std::string key = std::string(" ") + name + "=\"";
    std::size_t at = root.find(key);
    if (at == std::string::npos) {
        // Attributes may also follow a line break or a tab.
        for (const char sep : {'\n', '\t', '\r'}) {
            at = root.find(sep + key.substr(1));
            if (at != std::string::npos) break;
        }
    }
    if (at == std::string::npos) return {};
    const std::size_t begin = at + key.size();
    const std::size_t end = root.find('"', begin);
    return end == std::string::npos ? std::string{} : root.substr(begin, end - begin);
}

// Reads up to `n` numbers separated by spaces or commas.
int Numbers(const std::string& text, float* out, int n) {
    const char* p = text.c_str();
    int count = 0;
    while (count < n) {
        while (*p == ' ' || *p == ',' || *p == '\t' || *p == '\n' || *p == '\r')
            ++p;
        if (!*p) break;
        char* end = nullptr;
        const float v = std::strtof(p, &end);
        if (end == p) break;
        out[count++] = v;
        p = end;
    }
    return count;
}

// The drawing size an SVG declares: its viewBox, else its width and height.
bool ReadArtSize(const std::string& path, float* w, float* h) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::string head(2048, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(in.gcount()));
    const std::size_t svg = head.find("<svg");
    if (svg == std::string::npos) return false;
    const std::size_t close = head.find('>', svg);
    if (close == std::string::npos) return false;
    const std::string root = head.substr(svg, close - svg);
    float box[4];
    if (Numbers(Attribute(root, "viewBox"), box, 4) == 4) {
        *w = box[2];
        *h = box[3];
    } else if (Numbers(Attribute(root, "width"), w, 1) != 1 ||
               Numbers(Attribute(root, "height"), h, 1) != 1) {
        return false;
    }
    return *w > 0 && *h > 0;
}

} // namespace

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

gt::Vector2 SpriteAtlas::UnitSize(std::string_view name) const {
    auto it = _entries.find(name);
    if (it == _entries.end()) return {1, 1};
    const Entry& e = it->second;
    return {e.artWidth / e.unitsPerCell, e.artHeight / e.unitsPerCell};
}

void SpriteAtlas::AddFolder(const std::string& folder, float unitsPerCell) {
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec), end;
    if (ec) {
        gt::Log("Atlas {}: no art folder {}", _name, folder);
        return;
    }
    for (; it != end; it.increment(ec)) {
        if (ec) break;
        const auto& p = it->path();
        if (p.extension() != ".svg") continue;
        Entry e;
        e.path = p.string();
        e.unitsPerCell = unitsPerCell;
        if (!ReadArtSize(e.path, &e.artWidth, &e.artHeight)) {
            gt::Log("Atlas {}: {} has no readable size, skipped", _name, e.path);
            continue;
        }
        e.sprite.name = p.stem().string();
        const std::string key = e.sprite.name;
        if (_entries.count(key)) {
            gt::Log("Atlas {}: {} is defined twice, the first one is kept", _name, key);
            continue;
        }
        _entries.emplace(key, std::move(e));
    }
}

void SpriteAtlas::Rasterise(float pixelsPerCell) {
    for (auto& [name, e] : _entries) {
        const int w = std::max(1, static_cast<int>(std::lround(e.artWidth / e.unitsPerCell * pixelsPerCell)));
        const int h =
            std::max(1, static_cast<int>(std::lround(e.artHeight / e.unitsPerCell * pixelsPerCell)));
        const int tex = gt::LoadSvgTexture(e.path, w, h);
        if (tex < 0) continue; // keep the old raster, if any, rather than nothing
        if (e.sprite.texture >= 0) gt::FreeTexture(e.sprite.texture);
        e.sprite.texture = tex;
        e.sprite.pixelWidth = w;
        e.sprite.pixelHeight = h;
    }
}

void SpriteAtlas::FreeTextures() {
    for (auto& [name, e] : _entries) {
        if (e.sprite.texture >= 0) gt::FreeTexture(e.sprite.texture);
        e.sprite.texture = -1;
        e.sprite.pixelWidth = e.sprite.pixelHeight = 0;
    }
}

AtlasManager::AtlasManager() {
    if (!Inst) Inst = this;
    // Item art is drawn on a 128-unit square per board cell; interface art in
    // reference pixels of the 720 x 1280 canvas.
    Item.AddFolder(gt::AssetPath("art/Item"), 128.0f);
    Item.AddFolder(gt::AssetPath("art/Fx"), 128.0f);
    UI.AddFolder(gt::AssetPath("art/UI"), 1.0f);
}

AtlasManager::~AtlasManager() {
    Item.FreeTextures();
    UI.FreeTextures();
    if (Inst == this) Inst = nullptr;
}

const gt::Sprite* AtlasManager::GetSprite(eAtlasType type, std::string_view name) const {
    const SpriteAtlas& atlas = type == eAtlasType::UI ? UI : Item;
    if (const gt::Sprite* s = atlas.GetSprite(name)) return s;
    // Heterogeneous lookup first: a name asked for every frame costs no allocation after its report.
    auto& reported = _reported[type == eAtlasType::UI ? 1 : 0];
    if (reported.find(name) == reported.end()) {
        reported.emplace(name);
        gt::Log("AtlasManager: no sprite \"{}\" in the {} atlas", name, atlas.Name());
    }
    return nullptr;
}

void AtlasManager::Rasterise(float cellPixels, float uiPixelsPerUnit) {
    if (!gt::HasRenderer()) return;
    Item.Rasterise(cellPixels);
    UI.Rasterise(uiPixelsPerUnit);
    _cellPixels = cellPixels;
    _uiScale = uiPixelsPerUnit;
}
