// Turns SDL's mouse, touch and key events into gt::Input. Mouse positions come
// in window points and are scaled to drawable pixels (hi-DPI); touch positions
// come normalised and are scaled to the same pixels. One finger drives the
// pointer at a time, and the mouse events SDL synthesises from touches are
// ignored, so a tap is never seen twice.
#pragma once
#include "platform/Input.hpp"

#include <cstdint>
#include <optional>

union SDL_Event;

namespace gt {

class SdlInputMapper {
public:
    // The window's size in points and its drawable size in pixels.
    void SetWindow(int pointsWidth, int pointsHeight, int pixelWidth, int pixelHeight);

    // Feeds one event into gt::Input; events it does not use are ignored.
    void Handle(const SDL_Event& e);

    // The window lost focus: a held pointer is let go where it last was.
    void ReleaseHeld();

    // The game key for an SDL key code, if the game listens to it.
    static std::optional<Key> KeyFor(std::int32_t sdlKeycode);

private:
    float _scaleX = 1.0f, _scaleY = 1.0f;
    float _pixelWidth = 720.0f, _pixelHeight = 1280.0f;
    bool _fingerActive = false;
    std::int64_t _finger = 0;
    bool _mouseHeld = false;
};

} // namespace gt
