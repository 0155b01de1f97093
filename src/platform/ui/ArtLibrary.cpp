// Interface art lookup and the shared, counted nine-slice panels.
#include "platform/ui/ArtLibrary.hpp"

#include "platform/Art.hpp"
#include "platform/Assets.hpp"
#include "platform/Log.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace gt::ui {

namespace {

// Finds interface drawings by name and builds nine-slice textures from them on demand. Find loads
// a drawing once and remembers both hits and misses. AcquirePanel looks for a panel with the same
// drawing, size, corner scale and tint, and makes a texture only when there is none, counting its
// users. Release lowers that count, and Trim frees the panels released longest ago once more than
// this many are unused.
constexpr std::size_t kKeptUnused = 48; // panels nobody shows that are kept for a return

// The four numbers of the root's data-slice attribute, if it has one.
bool ReadSlices(std::string_view svg, float out[4]) {
    const std::size_t open = svg.find("<svg");
    const std::size_t close = open == std::string_view::npos ? open : svg.find('>', open);
    if (close == std::string_view::npos) return false;
    const std::string_view root = svg.substr(open, close - open);
    const std::size_t at = root.find(" data-slice=\"");
    if (at == std::string_view::npos) return false;
    const std::size_t begin = at + 13, end = root.find('"', begin);
    if (end == std::string_view::npos) return false;
    const std::string values(root.substr(begin, end - begin));
    const char* p = values.c_str();
    for (int i = 0; i < 4; ++i) {
        char* next = nullptr;
        // strtof skips spaces and stops at the first character that is not part of a number. "12 8
        // 12 16" fills all four values; "12 8 12" fails on the fourth and leaves the first three
        // written.
        out[i] = std::strtof(p, &next);
        if (next == p || out[i] < 0) return false;
        p = next;
    }
    return true;
}

int Px(float v) {
    return std::max(0, static_cast<int>(std::lround(v)));
}

} // namespace

ArtLibrary::~ArtLibrary() {
    for (const auto& p : _panels)
        if (p->sprite.texture >= 0) FreeTexture(p->sprite.texture);
}

// The returned pointer stays valid as long as the library: map entries do not move and none is
// erased. Panels depend on this, since they keep the entry's address as part of their key.
const ArtEntry* ArtLibrary::Find(std::string_view name) {
    if (auto it = _pictures.find(name); it != _pictures.end()) return &it->second;
    if (_missing.find(name) != _missing.end()) return nullptr;
    const std::string file(name);
    for (const char* folder : {"art/UI/", "art/Item/", "art/Fx/"}) {
        const int id = RegisterArtFile(AssetPath(folder + file + ".svg"));
        const ArtSource* src = Art(id);
        if (!src) continue;
        ArtEntry pic;
        pic.name = file;
        pic.sprite.name = file;
        pic.sprite.art = id;
        pic.sprite.pixelWidth = static_cast<int>(std::lround(src->width));
        pic.sprite.pixelHeight = static_cast<int>(std::lround(src->height));
        pic.size = {src->width, src->height};
        pic.svg = src->svg;
        pic.nineSlice = ReadSlices(*src->svg, pic.slice);
        return &_pictures.emplace(file, std::move(pic)).first->second;
    }
    Log("Interface art \"{}\" is missing; it is not drawn", name);
    _missing.emplace(name);
    return nullptr;
}

const Sprite* ArtLibrary::AcquirePanel(const ArtEntry& pic, int w, int h, float pixelsPerUnit,
                                       std::uint32_t tint) {
    if (w < 1 || h < 1 || !pic.svg) return nullptr;
    // Comparing whole 1/256 steps lets tiny float differences share a panel: 1.5 and 1.5001 both
    // give 384.
    const int corner = static_cast<int>(std::lround(pixelsPerUnit * 256.0f));
    for (const auto& p : _panels)
        if (p->pic == &pic && p->w == w && p->h == h && p->corner == corner && p->tint == tint) {
            ++p->users;
            return &p->sprite;
        }
    if (!HasRenderer()) return nullptr;
    const float k = pixelsPerUnit;
    const SliceInsets in{Px(pic.slice[0] * k), Px(pic.slice[1] * k), Px(pic.slice[2] * k),
                         Px(pic.slice[3] * k)};
    const int texture = LoadNineSliceTexture(*pic.svg, std::max(1, Px(pic.size.x * k)),
                                             std::max(1, Px(pic.size.y * k)), in, w, h);
    if (texture < 0) return nullptr;
    auto p = std::make_unique<Panel>();
    p->pic = &pic;
    p->w = w;
    p->h = h;
    p->corner = corner;
    p->tint = tint;
    p->users = 1;
    p->sprite = {pic.name, texture, w, h, -1};
    ++_made;
    _panels.push_back(std::move(p));
    // The new panel already has a user, so Trim cannot drop it and it is still the last element
    // below.
    Trim();
    return &_panels.back()->sprite;
}

void ArtLibrary::Release(const Sprite* panel) {
    if (!panel) return;
    for (const auto& p : _panels)
        if (&p->sprite == panel) {
            // The clock stamp is taken when the last user leaves and gives Trim its order of age.
            // The test for users > 0 keeps a surplus Release from taking the count below zero.
            if (p->users > 0 && --p->users == 0) p->released = ++_clock;
            break;
        }
    Trim();
}

void ArtLibrary::Trim() {
    std::size_t unused = 0;
    for (const auto& p : _panels)
        unused += p->users == 0 ? 1 : 0;
    // With 50 unused panels, the two with the lowest stamps go; panels in use are neither counted
    // nor chosen.
    while (unused > kKeptUnused) {
        auto oldest = _panels.end();
        for (auto it = _panels.begin(); it != _panels.end(); ++it)
            if ((*it)->users == 0 && (oldest == _panels.end() || (*it)->released < (*oldest)->released))
                oldest = it;
        if (oldest == _panels.end()) break;
        FreeTexture((*oldest)->sprite.texture);
        _panels.erase(oldest);
        --unused;
    }
}

} // namespace gt::ui
