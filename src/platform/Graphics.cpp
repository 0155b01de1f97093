// Canvas mapping and the overlay client registry; the texture calls live with
// the renderer in Render.cpp.
#include "platform/Graphics.hpp"

#include "platform/World.hpp"

#include <algorithm>
#include <vector>

namespace gt {

namespace Canvas {
float Scale() {
    const float sx = static_cast<float>(Screen::Width()) / ReferenceWidth;
    const float sy = static_cast<float>(Screen::Height()) / ReferenceHeight;
    return std::max(1e-6f, std::min(sx, sy));
}

Vector2 VisibleSize() {
    const float s = Scale();
    return {static_cast<float>(Screen::Width()) / s, static_cast<float>(Screen::Height()) / s};
}

Vector2 ToScreen(Vector2 p) {
    const float s = Scale();
    return {Screen::Width() * 0.5f + p.x * s, Screen::Height() * 0.5f - p.y * s};
}

Vector2 FromScreen(Vector2 p) {
    const float s = Scale();
    return {(p.x - Screen::Width() * 0.5f) / s, (Screen::Height() * 0.5f - p.y) / s};
}

Screen::Rect PortraitArea() {
    const float w = static_cast<float>(Screen::Width()), h = static_cast<float>(Screen::Height());
    float aw = w, ah = h;
    if (w > h * WidestAspect) aw = h * WidestAspect;
    if (w < h * TallestAspect) ah = w / TallestAspect;
    return {(w - aw) * 0.5f, (h - ah) * 0.5f, aw, ah};
}

Vector2 PortraitSize() {
    const Screen::Rect a = PortraitArea();
    const float s = Scale();
    return {a.w / s, a.h / s};
}
} // namespace Canvas

OverlayClient::OverlayClient() : _world(&World::Current()) {
    _world->overlayClients.push_back(this);
}

OverlayClient::~OverlayClient() {
    auto& c = _world->overlayClients;
    c.erase(std::remove(c.begin(), c.end(), this), c.end());
}

void OverlayClient::PrepareAll() {
    // Index loop: a client may be destroyed or created while it prepares.
    auto& c = World::Current().overlayClients;
    for (std::size_t i = 0; i < c.size(); ++i)
        c[i]->BeforeDraw();
}

void OverlayClient::DrawAll() {
    // Index loop: a client may be destroyed or created while drawing.
    auto& c = World::Current().overlayClients;
    for (std::size_t i = 0; i < c.size(); ++i)
        if (c[i]->overlayEnabled) c[i]->OnGUI();
}

bool OverlayClient::AnyEnabled() {
    for (const OverlayClient* c : World::Current().overlayClients)
        if (c->overlayEnabled) return true;
    return false;
}

} // namespace gt
