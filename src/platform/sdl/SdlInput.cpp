// SDL event translation for pointer and keys.
#include "platform/sdl/SdlInput.hpp"

#include <SDL.h>

namespace gt {

// Mouse events come in window points and the game works in pixels, hence the scales: 450 points
// over 900 pixels give 2, so a click at x 100 lands on pixel 200. A zero point size falls back to
// 1 instead of dividing by zero.
void SdlInputMapper::SetWindow(int pointsWidth, int pointsHeight, int pixelWidth, int pixelHeight) {
    _scaleX = pointsWidth > 0 ? static_cast<float>(pixelWidth) / static_cast<float>(pointsWidth) : 1.0f;
    _scaleY = pointsHeight > 0 ? static_cast<float>(pixelHeight) / static_cast<float>(pointsHeight) : 1.0f;
    _pixelWidth = static_cast<float>(pixelWidth);
    _pixelHeight = static_cast<float>(pixelHeight);
}

// Matches key codes, which follow the keyboard layout, not physical positions. Keypad digits share
// the top row's keys, and a key without a mapping gives nullopt, which Handle drops.
std::optional<Key> SdlInputMapper::KeyFor(std::int32_t k) {
    switch (k) {
    case SDLK_ESCAPE:
    case SDLK_AC_BACK:
        return Key::Back;
    case SDLK_1:
    case SDLK_KP_1:
        return Key::N1;
    case SDLK_2:
    case SDLK_KP_2:
        return Key::N2;
    case SDLK_3:
    case SDLK_KP_3:
        return Key::N3;
    case SDLK_4:
    case SDLK_KP_4:
        return Key::N4;
    case SDLK_5:
    case SDLK_KP_5:
        return Key::N5;
    case SDLK_6:
    case SDLK_KP_6:
        return Key::N6;
    case SDLK_7:
    case SDLK_KP_7:
        return Key::N7;
    case SDLK_8:
    case SDLK_KP_8:
        return Key::N8;
    case SDLK_9:
    case SDLK_KP_9:
        return Key::N9;
    case SDLK_b:
        return Key::B;
    case SDLK_i:
        return Key::I;
    case SDLK_h:
        return Key::H;
    case SDLK_m:
        return Key::M;
    case SDLK_n:
        return Key::N;
    case SDLK_r:
        return Key::R;
    case SDLK_f:
        return Key::F;
    case SDLK_p:
        return Key::P;
    case SDLK_SPACE:
        return Key::Space;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return Key::Enter;
    case SDLK_LEFT:
        return Key::Left;
    case SDLK_RIGHT:
        return Key::Right;
    case SDLK_UP:
        return Key::Up;
    case SDLK_DOWN:
        return Key::Down;
    case SDLK_BACKSPACE:
        return Key::Backspace;
    case SDLK_TAB:
        return Key::Tab;
    default:
        return std::nullopt;
    }
}

// Ends a press whose real release may never arrive, at the last known position. With both flags
// cleared, a button or finger that does come up later is ignored, so the game sees one release per
// press.
void SdlInputMapper::ReleaseHeld() {
    if (_mouseHeld || _fingerActive) Input::PointerReleased(Input::PointerPosition());
    _mouseHeld = false;
    _fingerActive = false;
}

void SdlInputMapper::Handle(const SDL_Event& e) {
    switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
        // Mouse and finger share a single pointer: whichever pressed first keeps it until
        // released. Mouse events that SDL makes from touches are dropped because the finger events
        // already report them.
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || _fingerActive)
            return;
        _mouseHeld = true;
        Input::PointerPressed({e.button.x * _scaleX, e.button.y * _scaleY});
        return;
    case SDL_MOUSEBUTTONUP:
        // A release counts only if its press was taken, so one that began during a touch, or was
        // ended by ReleaseHeld, sends nothing.
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || !_mouseHeld) return;
        _mouseHeld = false;
        Input::PointerReleased({e.button.x * _scaleX, e.button.y * _scaleY});
        return;
    case SDL_MOUSEMOTION:
        // No held button is needed here: plain hovering moves the pointer too.
        if (e.motion.which == SDL_TOUCH_MOUSEID || _fingerActive) return;
        Input::PointerMoved({e.motion.x * _scaleX, e.motion.y * _scaleY});
        return;
    case SDL_FINGERDOWN:
        if (_fingerActive || _mouseHeld) return;
        _fingerActive = true;
        _finger = e.tfinger.fingerId;
        // Finger positions run from 0 to 1 across the window, so they are multiplied by the pixel
        // size and not by the point scale: 0.5 on 900 pixels is 450.
        Input::PointerPressed({e.tfinger.x * _pixelWidth, e.tfinger.y * _pixelHeight});
        return;
    case SDL_FINGERMOTION:
        // Further fingers are ignored until the one that pressed lifts.
        if (!_fingerActive || e.tfinger.fingerId != _finger) return;
        Input::PointerMoved({e.tfinger.x * _pixelWidth, e.tfinger.y * _pixelHeight});
        return;
    case SDL_FINGERUP:
        if (!_fingerActive || e.tfinger.fingerId != _finger) return;
        _fingerActive = false;
        Input::PointerReleased({e.tfinger.x * _pixelWidth, e.tfinger.y * _pixelHeight});
        return;
    case SDL_KEYDOWN:
        if (e.key.repeat) return;
        // Tested before KeyFor, which looks at the key alone and would answer Tab.
        if (e.key.keysym.sym == SDLK_TAB && (e.key.keysym.mod & KMOD_SHIFT)) {
            Input::KeyPressed(Key::BackTab);
            return;
        }
        if (auto k = KeyFor(e.key.keysym.sym)) Input::KeyPressed(*k);
        return;
    // Typed text comes as its own event besides the key press, so one keystroke can reach the game
    // both ways.
    case SDL_TEXTINPUT:
        Input::TextTyped(e.text.text);
        return;
    default:
        return;
    }
}

} // namespace gt
