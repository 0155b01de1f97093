// Pointer and key state of the current frame, fed by the backend before the
// per-frame updates run. Screen positions are in window pixels, y down.
#pragma once
#include "platform/Math.hpp"

namespace gt {

enum class Key { Back, N1, N2, N3, N4, N5, N6, N7, N8, N9, B, I, H, M, N, R, F, Space, Count };

class Input {
public:
    static bool PointerDown() { return _down; } // went down this frame
    static bool PointerUp() { return _up; }     // went up this frame
    static bool PointerHeld() { return _held; }
    static Vector2 PointerPosition() { return _pos; }
    static bool KeyDown(Key k) { return _keys[static_cast<int>(k)]; }

    // Backend side.
    static void BeginFrame();
    // Forgets everything, a held pointer included (a new backend starts clean).
    static void Reset();
    static void PointerMoved(Vector2 screenPos) { _pos = screenPos; }
    static void PointerPressed(Vector2 screenPos);
    static void PointerReleased(Vector2 screenPos);
    static void KeyPressed(Key k) { _keys[static_cast<int>(k)] = true; }

private:
    static inline bool _down = false, _up = false, _held = false;
    static inline Vector2 _pos{};
    static inline bool _keys[static_cast<int>(Key::Count)] = {};
};

// The window in pixels, with its safe area (the whole window on a desktop).
struct Screen {
    static inline int width = 720;
    static inline int height = 1280;
    static inline float pixelScale = 1.0f; // drawable pixels per window point (hi-DPI)
    struct Rect {
        float x, y, w, h;
    };
    static Rect SafeArea() { return {0, 0, static_cast<float>(width), static_cast<float>(height)}; }
};

// The orthographic world camera: `orthographicSize` is half the visible height in world units.
struct Camera {
    Vector3 position{0, 0, -10};
    float orthographicSize = 5;

    float PixelsPerUnit() const { return Screen::height / (2.0f * orthographicSize); }
    Vector3 ScreenToWorldPoint(Vector2 screen) const;
    Vector2 WorldToScreenPoint(Vector3 world) const;

    static Camera& Main();
};

} // namespace gt
