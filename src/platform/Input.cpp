// Per-step input edges, the window size and the camera's screen/world
// conversion, all read from the current world.
#include "platform/Input.hpp"

#include "platform/Graphics.hpp"

#include "platform/World.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace gt {
namespace {
// Reads and writes the pointer, key, text, window and camera state of the current world, so
// switching worlds switches all of it. BeginFrame clears the one-step edges, keys and typed text,
// then PointerPressed, KeyPressed and TextTyped fill them in for the queries; positions, the held
// flag and text capture carry over between steps. Both camera conversions take their scale from
// the height of the portrait area, which keeps them inverse to each other.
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
namespace {
// Rounds x and y to the nearest 1/256 of a unit: 1.3 becomes 332.8, then 333, and comes back as
// 1.30078125.
Vector3 SnappedWorld(Vector2 screen) {
    const Vector3 w = Camera::Main().ScreenToWorldPoint(screen);
    const auto snap = [](float v) {
        return std::round(v * Input::PointerWorldScale) / Input::PointerWorldScale;
    };
    return {snap(w.x), snap(w.y), 0};
}
} // namespace
Vector3 Input::PointerWorldPosition() {
    return SnappedWorld(State().pos);
}
Vector3 Input::PointerDownWorldPosition() {
    return SnappedWorld(State().downPos);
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
    // The held flag is left alone, since a press can span many steps.
    s.down = s.up = false;
    s.focusLost = false;
    std::fill(std::begin(s.keys), std::end(s.keys), false);
    s.typedLength = 0;
}

// The view points into the world's own buffer, so copy the text to keep it past the next
// BeginFrame.
std::string_view Input::TypedText() {
    const InputState& s = State();
    return {s.typed, static_cast<std::size_t>(s.typedLength)};
}

void Input::SetTextCapture(bool on) {
    State().textCapture = on;
}

bool Input::TextCapture() {
    return State().textCapture;
}

void Input::TextTyped(std::string_view utf8) {
    InputState& s = State();
    // Whole characters only: a character that does not fit waits for nobody.
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        // The lead byte's high bits give the character's length: 0xC3 >> 5 is 6, so two bytes. A
        // byte that fits no pattern is taken as one.
        const std::size_t n = lead < 0x80           ? 1
                              : (lead >> 5) == 0x6  ? 2
                              : (lead >> 4) == 0xE  ? 3
                              : (lead >> 3) == 0x1E ? 4
                                                    : 1;
        // Stops at a character cut short by the end of the input or too big for the buffer: with
        // 63 bytes held, a two-byte one would make 65. The rest of this call's text is dropped
        // with it.
        if (i + n > utf8.size() || s.typedLength + static_cast<int>(n) > InputState::MaxTyped) break;
        for (std::size_t k = 0; k < n; ++k)
            s.typed[s.typedLength++] = utf8[i + k];
        i += n;
    }
}

void Input::Reset() {
    // The generation also returns to 0 here.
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

// The down edge stays set, so a press and release within one step report both edges with held
// already false.
void Input::PointerReleased(Vector2 screenPos) {
    InputState& s = State();
    s.pos = screenPos;
    s.up = true;
    s.held = false;
}

namespace {
// The keys that type a character when a text field is taking the typing.
bool TypesACharacter(Key k) {
    switch (k) {
    case Key::N1:
    case Key::N2:
    case Key::N3:
    case Key::N4:
    case Key::N5:
    case Key::N6:
    case Key::N7:
    case Key::N8:
    case Key::N9:
    case Key::B:
    case Key::I:
    case Key::H:
    case Key::M:
    case Key::N:
    case Key::R:
    case Key::F:
    case Key::P:
    case Key::Space:
        return true;
    default:
        return false;
    }
}
} // namespace

void Input::KeyPressed(Key k) {
    InputState& s = State();
    // Enter, Backspace, Tab, Back and the arrows still pass during text capture.
    if (s.textCapture && TypesACharacter(k)) return;
    s.keys[static_cast<int>(k)] = true;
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

float Camera::PixelsPerUnit() const {
    return Canvas::PortraitArea().h / (2.0f * orthographicSize);
}

Vector3 Camera::ScreenToWorldPoint(Vector2 s) const {
    const float ppu = PixelsPerUnit();
    // The portrait area is centred in the window, so the window's centre maps to the camera's
    // position. The y offset is subtracted because screen y runs down and world y up.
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
    const Screen::Rect area = Canvas::PortraitArea();
    const int width = static_cast<int>(area.w), height = static_cast<int>(area.h);
    // Avoids dividing by zero below; the camera is already moved but keeps its old size.
    if (width <= 0) return;
    // Multiplying before the integer division keeps the precision: a 720 x 1280 area and 9 columns
    // give 12800 / 720 = 17 units of height, so a half-height of 8.5.
    const int q = height * (mapSizeX + 1) / width;
    orthographicSize = static_cast<float>(q) * 0.5f;
}

} // namespace gt
