// Pictures: art drawn by the renderer at its exact size, and nine-slice panels that
// follow the drawn size once it holds still.
#include "platform/ui/Picture.hpp"

#include "platform/ui/Root.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace gt::ui {

namespace {
// Chooses which sprite a picture shows and at what size. The setters record the source in _pic or
// _other, then DropPanel resets the sprite and OnLayout sizes it. Nine-slice art has no sprite
// until SyncGraphics acquires a raster for the current pixel size. Tints are compared as packed
// 8-bit RGBA keys, so a colour change too small to alter a byte needs no new raster.
std::uint32_t TintKey(const Color& c) {
    const auto byte = [](float v) {
        return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
    };
    return byte(c.r) << 24 | byte(c.g) << 16 | byte(c.b) << 8 | byte(c.a);
}
} // namespace

Picture::Picture(Root& root, std::string name, std::string_view art) : Widget(root, std::move(name)) {
    // The sprite must exist before SetArt, because DropPanel and OnLayout write through it.
    sprite.emplace();
    sprite->sprite = nullptr;
    if (!art.empty()) SetArt(art);
}

Picture::~Picture() {
    DropPanel();
}

// Reads _pic and _other to pick the next sprite, so callers that change the source must set both
// first. Nine-slice art gets null here until the next SyncGraphics.
void Picture::DropPanel() {
    if (_panel) _root->Library().Release(_panel);
    _panel = nullptr;
    _panelScale = {0, 0};
    sprite->sprite = _other ? _other : (_pic && !_pic->nineSlice ? &_pic->sprite : nullptr);
}

void Picture::SetArt(std::string_view name) {
    const ArtEntry* pic = name.empty() ? nullptr : _root->Library().Find(name);
    // The same art keeps its panel. The _other test matters when both lookups are null: a texture
    // on show must still be cleared.
    if (pic == _pic && !_other) return;
    _other = nullptr;
    _pic = pic;
    DropPanel();
    _wantW = _wantH = 0;
    OnLayout();
}

void Picture::SetSprite(const Sprite* s) {
    if (s) {
        if (const ArtEntry* pic = _root->Library().Find(s->name)) {
            SetArt(pic->name);
            return;
        }
    }
    _pic = nullptr;
    _other = s;
    DropPanel();
    OnLayout();
}

void Picture::SetTexture(const Sprite* s) {
    _pic = nullptr;
    _other = s;
    DropPanel();
    OnLayout();
}

std::string_view Picture::ArtName() const {
    if (_pic) return _pic->name;
    return _other ? std::string_view(_other->name) : std::string_view{};
}

void Picture::SetNativeSize() {
    if (!_pic) return;
    // Equal anchors pin the rectangle to a point, so the size set next does not depend on the
    // parent's.
    SetAnchors(AnchorMin(), AnchorMin());
    SetSize(_pic->size);
}

void Picture::SetPreserveAspect(bool on) {
    _preserveAspect = on;
    OnLayout();
}

Vector2 Picture::DrawSize() const {
    const Vector2 box = Size();
    if (!_preserveAspect || !_pic) return box;
    // The smaller ratio fits both axes: a 200x100 box with 50x50 art gives min(4, 2) = 2, drawn at
    // 100x100.
    const float k = std::min(box.x / _pic->size.x, box.y / _pic->size.y);
    return {_pic->size.x * k, _pic->size.y * k};
}

void Picture::OnLayout() {
    sprite->offset = CenterOffset();
    sprite->size = DrawSize();
}

void Picture::OnLookChanged() {
    sprite->color = _color;
}

void Picture::OnSortingOrderChanged() {
    sprite->sortingOrder = SortingOrder();
}

void Picture::SyncGraphics(Vector2 k) {
    if (!_pic || !_pic->nineSlice) return; // the renderer draws art at its exact size itself
    const Vector2 size = DrawSize();
    const int w = static_cast<int>(std::lround(size.x * k.x));
    const int h = static_cast<int>(std::lround(size.y * k.y));
    const std::uint32_t tint = TintKey(_color);
    const auto near = [&](const Sprite* s) {
        return s && std::abs(s->pixelWidth - w) <= 1 && std::abs(s->pixelHeight - h) <= 1;
    };
    // One pixel of rounding and 0.4% of scale are tolerated (under 0.008 at k.y = 2), so tiny
    // jitter does not cause a new raster; the tint must match exactly.
    const bool fits = near(_panel) && std::abs(_panelScale.y - k.y) < 0.004f * k.y && _panelTint == tint;
    // A size (and tint) that held for a frame gets its own panel; one that keeps
    // changing is drawn from the last panel until it settles.
    if (!fits && w > 0 && h > 0 && (!_panel || (w == _wantW && h == _wantH && tint == _wantTint))) {
        // The old panel is released only once the new one is in hand, so a null result leaves the
        // last raster on show.
        if (const Sprite* fresh = _root->Library().AcquirePanel(*_pic, w, h, std::min(k.x, k.y), tint)) {
            if (_panel) _root->Library().Release(_panel);
            _panel = fresh;
            _panelScale = k;
            _panelTint = tint;
        }
    }
    // Stored after the comparison above, so that test sees the previous frame's values.
    _wantW = w;
    _wantH = h;
    _wantTint = tint;
    sprite->sprite = _panel;
    // Sizing from the raster's own pixels avoids resampling: a 201 pixel panel at k.x = 2 is drawn
    // 100.5 units wide.
    if (near(_panel))
        sprite->size = {_panel->pixelWidth / k.x, _panel->pixelHeight / k.y}; // exactly 1:1
    else
        sprite->size = size;
}

} // namespace gt::ui
