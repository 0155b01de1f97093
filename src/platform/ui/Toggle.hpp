// An on/off control: a switch with a sliding knob, a tab of a tab strip, or two
// pictures that swap (sound on / sound off). Clicked like a button, it flips and
// tells its listeners; toggles in one group behave as tabs: turning one on turns
// the others off, and the one that is on stays on when clicked again.
#pragma once
#include "platform/ui/Animation.hpp"
#include "platform/ui/Listeners.hpp"
#include "platform/ui/Widget.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace gt::ui {

class Picture;
class Text;
class ToggleGroup;

enum class ToggleStyle {
    Switch, // a track that turns green with a knob that slides to the right
    Tab,    // a tab: raised and bright when on
    Swap,   // a round face with one icon for on and another for off (SetIcons)
};

class Toggle : public Widget {
public:
    using Listener = Listeners<bool>::Listener;

    Toggle(Root& root, std::string name, ToggleStyle style = ToggleStyle::Switch,
           std::string_view label = {});
    ~Toggle() override;

    bool IsOn() const { return _on; }
    // Listeners run when the value changes.
    void SetIsOn(bool on);
    void SetIsOnWithoutNotify(bool on);
    void AddListener(Listener listener);
    void RemoveAllListeners();
    void SetGroup(ToggleGroup* group);
    ToggleGroup* Group() const { return _group; }

    // The backgrounds for on and off (any style).
    void SetArt(std::string_view onArt, std::string_view offArt);
    // The icons a Swap toggle shows on its round face when on and off.
    void SetIcons(std::string_view onIcon, std::string_view offIcon);
    Picture& Background() const { return *_background; }
    Text& Label() const { return *_label; }
    // The switch's knob; null for other styles.
    Picture* Knob() const { return _knob; }

    bool Focusable() const override { return true; }
    void OnPointerDown(const PointerEvent& e) override;
    void OnPointerDrag(const PointerEvent& e) override;
    bool OnPointerUp(const PointerEvent& e) override;
    void OnPointerCancel() override;
    void Activate() override;

protected:
    void OnLayout() override;
    void OnLookChanged() override;

private:
    friend class ToggleGroup;
    void Show(bool animate);
    Vector2 KnobPosition() const;

    ToggleStyle _style;
    bool _on = false;
    bool _held = false, _pressedLook = false;
    ToggleGroup* _group = nullptr;
    Picture* _background = nullptr;
    Picture* _knob = nullptr;
    Picture* _icon = nullptr;
    Text* _label = nullptr;
    std::string _onArt, _offArt, _onIcon, _offIcon;
    Listeners<bool> _listeners;
};

// Toggles that act as one choice. Owned by the screen that wires them; it must
// outlive its toggles or they must leave it first (a toggle leaves on destruction).
class ToggleGroup {
public:
    explicit ToggleGroup(bool allowSwitchOff = false) : allowSwitchOff(allowSwitchOff) {}
    ~ToggleGroup();
    ToggleGroup(const ToggleGroup&) = delete;
    ToggleGroup& operator=(const ToggleGroup&) = delete;

    // When false, clicking the toggle that is on leaves it on.
    bool allowSwitchOff;
    Toggle* ActiveToggle() const;

private:
    friend class Toggle;
    void TurnedOn(Toggle& t);
    std::vector<Toggle*> _toggles;
};

} // namespace gt::ui
