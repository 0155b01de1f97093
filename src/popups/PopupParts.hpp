// The pieces a popup shows and the player presses: texts, pictures, buttons and
// toggles, each holding what it shows (its text, its sprite, whether it is shown
// or can be pressed) and the listeners its presses run. A popup's layout draws
// them; tests read them and press them directly.
#pragma once
#include "platform/Math.hpp"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace popup {

class Part {
public:
    void SetActive(bool active) { _active = active; }
    bool ActiveSelf() const { return _active; }

private:
    bool _active = true;
};

class Text : public Part {
public:
    // Keeps the string's storage, so a text of the same length or shorter allocates nothing.
    void SetText(std::string_view text) { _text.assign(text.data(), text.size()); }
    std::string_view Value() const { return _text; }
    void SetColor(gt::Color c) { _color = c; }
    gt::Color GetColor() const { return _color; }

private:
    std::string _text;
    gt::Color _color = gt::Color::White();
};

class Image : public Part {
public:
    void SetSprite(std::string_view name) { _sprite.assign(name.data(), name.size()); }
    std::string_view SpriteName() const { return _sprite; }
    void SetScale(float s) { _scale = s; }
    float Scale() const { return _scale; }

private:
    std::string _sprite;
    float _scale = 1.0f;
};

class Button : public Part {
public:
    using Listener = std::function<void()>;

    void AddListener(Listener listener) { _listeners.push_back(std::move(listener)); }
    void SetInteractable(bool on) { _interactable = on; }
    bool Interactable() const { return _interactable; }
    // A press and release on a shown, interactable button runs its listeners in order.
    void Click() {
        if (!ActiveSelf() || !_interactable) return;
        for (std::size_t i = 0; i < _listeners.size(); ++i)
            _listeners[i]();
    }

private:
    std::vector<Listener> _listeners;
    bool _interactable = true;
};

class Toggle : public Part {
public:
    using Listener = std::function<void(bool)>;

    void AddListener(Listener listener) { _listeners.push_back(std::move(listener)); }
    void SetInteractable(bool on) { _interactable = on; }
    bool Interactable() const { return _interactable; }
    bool IsOn() const { return _on; }
    // A change of value runs the listeners; setting the value it has does nothing.
    void SetIsOn(bool on) {
        if (_on == on) return;
        _on = on;
        for (std::size_t i = 0; i < _listeners.size(); ++i)
            _listeners[i](on);
    }
    void SetIsOnWithoutNotify(bool on) { _on = on; }
    // A tab's click: turns it on (a tab that is on stays on).
    void Click() {
        if (ActiveSelf() && _interactable) SetIsOn(true);
    }

private:
    std::vector<Listener> _listeners;
    bool _interactable = true;
    bool _on = false;
};

} // namespace popup
