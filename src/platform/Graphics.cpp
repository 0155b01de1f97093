// Canvas mapping and the overlay client registry; the texture calls live with
// the renderer in Render.cpp.
#include "platform/Graphics.hpp"

#include <algorithm>
#include <vector>

namespace gt {

namespace Canvas {
float Scale() {
    const float sx = static_cast<float>(Screen::width) / ReferenceWidth;
    const float sy = static_cast<float>(Screen::height) / ReferenceHeight;
    return std::max(1e-6f, std::min(sx, sy));
}

Vector2 VisibleSize() {
    const float s = Scale();
    return {static_cast<float>(Screen::width) / s, static_cast<float>(Screen::height) / s};
}

Vector2 ToScreen(Vector2 p) {
    const float s = Scale();
    return {Screen::width * 0.5f + p.x * s, Screen::height * 0.5f - p.y * s};
}

Vector2 FromScreen(Vector2 p) {
    const float s = Scale();
    return {(p.x - Screen::width * 0.5f) / s, (Screen::height * 0.5f - p.y) / s};
}
} // namespace Canvas

namespace {
std::vector<OverlayClient*>& Clients() {
    static std::vector<OverlayClient*> clients;
    return clients;
}
} // namespace

OverlayClient::OverlayClient() {
    Clients().push_back(this);
}

OverlayClient::~OverlayClient() {
    auto& c = Clients();
    c.erase(std::remove(c.begin(), c.end(), this), c.end());
}

void OverlayClient::DrawAll() {
    // Index loop: a client may be destroyed or created while drawing.
    auto& c = Clients();
    for (std::size_t i = 0; i < c.size(); ++i)
        if (c[i]->overlayEnabled) c[i]->OnGUI();
}

} // namespace gt
