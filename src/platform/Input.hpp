// Pointer and key state of the current world's step, fed by the backend before
// the per-frame updates run, the window it is seen through, and the world
// camera. Screen positions are in window pixels, y down.
#pragma once
#include "platform/Math.hpp"

#include <cstdint>
#include <string_view>

namespace gt {

// Back is Escape on a desktop and the back key on a phone; the arrows, Space and
// Enter play the board from the keyboard; P pauses. Tab and BackTab (Shift+Tab)
// move the interface's keyboard focus, and Enter clicks the focused button.
// Backspace deletes in a text field.
enum class Key {
    Back,
    N1,
    N2,
    N3,
    N4,
    N5,
    N6,
    N7,
    N8,
    N9,
    B,
    I,
    H,
    M,
    N,
    R,
    F,
    P,
    Space,
    Enter,
    Left,
    Right,
    Up,
    Down,
    Tab,
    BackTab,
    Backspace,
    Count
};

// What a world holds of the pointer and the keys.
struct InputState {
    bool down = false, up = false, held = false;
    Vector2 pos{};
    Vector2 downPos{};      // where the pointer last went down
    bool focusLost = false; // the window lost the focus or was minimised before this step
    bool keys[static_cast<int>(Key::Count)] = {};
    std::uint64_t generation = 0; // bumped by every BeginFrame
    // Text typed this step (UTF-8), and whether a text field is taking it.
    static constexpr int MaxTyped = 64;
    char typed[MaxTyped] = {};
    int typedLength = 0;
    bool textCapture = false;
};

class Input {
public:
    static bool PointerDown(); // went down this step
    static bool PointerUp();   // went up this step
    static bool PointerHeld();
    static Vector2 PointerPosition();
    // Where the pointer went down (this step, when PointerDown is true): a press
    // and a move that arrive in one step keep the press's own point.
    static Vector2 PointerDownPosition();
    // The pointer in the world, as the main camera sees it, to 1/PointerWorldScale
    // of a unit: the precision a replay keeps, so that what the board reads is
    // exactly what a replay feeds it back, on any window size.
    static Vector3 PointerWorldPosition();
    static Vector3 PointerDownWorldPosition();
    static constexpr int PointerWorldScale = 256;
    static bool KeyDown(Key k);
    // Changes with every BeginFrame: tells whether state derived from the input
    // (what the interface did with a press) belongs to the current input frame.
    static std::uint64_t Generation();
    // The window lost the keyboard focus, was minimised or went to the background
    // since the last step (reported on the first step the backend runs after it).
    static bool FocusLost();
    // The text typed this step, in UTF-8 (a keyboard's characters, an input
    // method's composed words); at most InputState::MaxTyped bytes, whole characters.
    static std::string_view TypedText();
    // While a text field is being edited it takes the typing keys: the keys that
    // type a character (letters, digits, space) then reach nobody as keys, so a
    // name being typed never plays the board or a developer shortcut.
    static void SetTextCapture(bool on);
    static bool TextCapture();

    // Backend side.
    static void BeginFrame();
    // Forgets everything, a held pointer included (a new backend starts clean).
    static void Reset();
    static void PointerMoved(Vector2 screenPos);
    static void PointerPressed(Vector2 screenPos);
    static void PointerReleased(Vector2 screenPos);
    static void KeyPressed(Key k);
    static void LoseFocus();
    static void TextTyped(std::string_view utf8);
};

// The window of the current world in pixels, with its safe area (the whole
// window on a desktop). Backends set it; everything else reads it.
struct ScreenState {
    int width = 720;
    int height = 1280;
    float pixelScale = 1.0f; // drawable pixels per window point (hi-DPI)
};

struct Screen {
    struct Rect {
        float x, y, w, h;
    };
    static int Width();
    static int Height();
    static float PixelScale();
    static void Set(ScreenState s);
    static ScreenState Get();
    static Rect SafeArea() { return {0, 0, static_cast<float>(Width()), static_cast<float>(Height())}; }
};

// The orthographic world camera: `orthographicSize` is half the visible height in world units.
struct Camera {
    Vector3 position{0, 0, -10};
    float orthographicSize = 5;

    // The camera sees the letterboxed portrait area of the window (the window
    // itself from 9:21 to 9:16): its height spans 2 x orthographicSize units.
    float PixelsPerUnit() const;
    Vector3 ScreenToWorldPoint(Vector2 screen) const;
    Vector2 WorldToScreenPoint(Vector3 world) const;

    // The current world's camera.
    static Camera& Main();
    // Fits the board of `mapSizeX` x `mapSizeY` cells to the portrait area of the
    // window: centred on the board, whole rows of height for the board's width
    // plus one spare column (in integer pixels of the area, truncated), so the
    // board sits half a cell below the middle. A landscape or square window gets
    // the board at the size of its portrait area, between bars, never wider.
    void FitBoard(int mapSizeX, int mapSizeY);
};

} // namespace gt
