// Per-step input edges, the window size and the camera's screen/world
// conversion, all read from the current world.
#include "platform/Input.hpp"

#include "platform/World.hpp"

#include <algorithm>
#include <iterator>

namespace gt {
namespace {
InputState& State() {
    return World::Current().input;
}
} // namespace

bool Input::PointerDown() {
    return State().down;
}
bool Input::PointerUp() {
    return State().up;
}
bool Input::PointerHeld() {
    return State().held;
}
Vector2 Input::PointerPosition() {
    return State().pos;
}
Vector2 Input::PointerDownPosition() {
    return State().downPos;
}
bool Input::KeyDown(Key k) {
    return State().keys[static_cast<int>(k)];
}
bool Input::FocusLost() {
    return State().focusLost;
}

std::uint64_t Input::Generation() {
    return State().generation;
}

void Input::BeginFrame() {
    InputState& s = State();
    ++s.generation;
    s.down = s.up = false;
    s.focusLost = false;
    std::fill(std::begin(s.keys), std::end(s.keys), false);
}

void Input::Reset() {
    State() = InputState{};
}

void Input::PointerMoved(Vector2 screenPos) {
    State().pos = screenPos;
}

void Input::PointerPressed(Vector2 screenPos) {
    InputState& s = State();
    s.pos = screenPos;
    s.downPos = screenPos;
    s.down = true;
    s.held = true;
}

void Input::PointerReleased(Vector2 screenPos) {
    InputState& s = State();
    s.pos = screenPos;
    s.up = true;
    s.held = false;
}

void Input::KeyPressed(Key k) {
    State().keys[static_cast<int>(k)] = true;
}

void Input::LoseFocus() {
    State().focusLost = true;
}

int Screen::Width() {
    return World::Current().screen.width;
}
int Screen::Height() {
    return World::Current().screen.height;
}
float Screen::PixelScale() {
    return World::Current().screen.pixelScale;
}
void Screen::Set(ScreenState s) {
    World::Current().screen = s;
}
ScreenState Screen::Get() {
    return World::Current().screen;
}

Vector3 Camera::ScreenToWorldPoint(Vector2 s) const {
    const float ppu = PixelsPerUnit();
    return {position.x + (s.x - Screen::Width() * 0.5f) / ppu,
            position.y - (s.y - Screen::Height() * 0.5f) / ppu, 0};
}

Vector2 Camera::WorldToScreenPoint(Vector3 w) const {
    const float ppu = PixelsPerUnit();
    return {Screen::Width() * 0.5f + (w.x - position.x) * ppu,
            Screen::Height() * 0.5f - (w.y - position.y) * ppu};
}

Camera& Camera::Main() {
    return World::Current().camera;
}

void Camera::FitBoard(int mapSizeX, int mapSizeY) {
    position.x = (static_cast<float>(mapSizeX) - 1.0f) * 0.5f;
    position.y = static_cast<float>(mapSizeY) * 0.5f;
    if (Screen::Width() <= 0) return;
    const int q = Screen::Height() * (mapSizeX + 1) / Screen::Width();
    orthographicSize = static_cast<float>(q) * 0.5f;
}

} // namespace gt
