// Per-frame input edges and the camera's screen/world conversion.
#include "platform/Input.hpp"

#include <algorithm>
#include <iterator>

namespace gt {

void Input::BeginFrame() {
    _down = _up = false;
    std::fill(std::begin(_keys), std::end(_keys), false);
}

void Input::Reset() {
    BeginFrame();
    _held = false;
    _pos = {};
}

void Input::PointerPressed(Vector2 screenPos) {
    _pos = screenPos;
    _down = true;
    _held = true;
}

void Input::PointerReleased(Vector2 screenPos) {
    _pos = screenPos;
    _up = true;
    _held = false;
}

Vector3 Camera::ScreenToWorldPoint(Vector2 s) const {
    const float ppu = PixelsPerUnit();
    return {position.x + (s.x - Screen::width * 0.5f) / ppu, position.y - (s.y - Screen::height * 0.5f) / ppu,
            0};
}

Vector2 Camera::WorldToScreenPoint(Vector3 w) const {
    const float ppu = PixelsPerUnit();
    return {Screen::width * 0.5f + (w.x - position.x) * ppu,
            Screen::height * 0.5f - (w.y - position.y) * ppu};
}

Camera& Camera::Main() {
    static Camera cam;
    return cam;
}

} // namespace gt
