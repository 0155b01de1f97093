// Toggles and toggle groups.
#include "platform/ui/Toggle.hpp"

#include "platform/ui/Picture.hpp"
#include "platform/ui/Root.hpp"
#include "platform/ui/Text.hpp"
#include "platform/ui/Theme.hpp"

#include <algorithm>

namespace gt::ui {

// Builds an on/off control from child pictures and a label, and turns presses into value changes.
// The pointer hooks only track the pressed look and decide whether the release was a click;
// Activate then flips the value through SetIsOn. SetIsOn stores the value, lets the group turn its
// other members off, redraws through Show and runs the listeners last. A toggle and its group hold
// raw pointers to each other, and whichever is destroyed first clears the other's side.
Toggle::Toggle(Root& root, std::string name, ToggleStyle style, std::string_view label)
    : Widget(root, std::move(name)), _style(style) {
    raycastTarget = true;
    _background = Add<Picture>("Background");
    _background->Stretch();
    // Created for every style and merely hidden where unused, because Label() dereferences it
    // without a check.
    _label = Add<Text>("Label", label, theme::TextStyle::Label);
    _label->SetShrinkToFit(true);
    switch (style) {
    case ToggleStyle::Switch:
        SetSize({theme::size::SwitchWidth, theme::size::SwitchHeight});
        _onArt = theme::art::SwitchOn;
        _offArt = theme::art::SwitchOff;
        _knob = Add<Picture>("Knob", theme::art::SwitchKnob);
        _knob->SetPreserveAspect(true);
        _label->SetActive(false);
        break;
    case ToggleStyle::Tab:
        SetSize({theme::size::ButtonWidth, theme::size::TabHeight});
        _onArt = theme::art::TabOn;
        _offArt = theme::art::TabOff;
        _label->Stretch(16, 6, 16, 14);
        break;
    case ToggleStyle::Swap:
        SetSize({theme::size::RoundButton, theme::size::RoundButton});
        _onArt = _offArt = theme::art::ButtonRound;
        _background->SetPreserveAspect(true);
        _icon = _background->Add<Picture>("Icon");
        _icon->SetPreserveAspect(true);
        _icon->Stretch(20, 20, 20, 24);
        _label->SetActive(false);
        break;
    }
    // SetSize above ran before the knob existed, so OnLayout returned early; this second pass
    // gives the knob its size.
    Relayout();
    Show(false);
}

Toggle::~Toggle() {
    SetGroup(nullptr);
}

void Toggle::SetIsOn(bool on) {
    if (on == _on) return;
    _on = on;
    // The new value is already stored here. With A on and B being turned on, A's listeners hear
    // false before B's hear true, and ActiveToggle already gives B.
    if (on && _group) _group->TurnedOn(*this);
    Show(true);
    _listeners.Invoke(on);
}

// The group is not told either, so its other members keep their values.
void Toggle::SetIsOnWithoutNotify(bool on) {
    if (on == _on) return;
    _on = on;
    Show(true);
}

void Toggle::AddListener(Listener listener) {
    _listeners.Add(std::move(listener));
}

void Toggle::RemoveAllListeners() {
    _listeners.RemoveAll();
}

void Toggle::SetGroup(ToggleGroup* group) {
    // Leaving first keeps a toggle in one list at a time, and listed once if the same group is set
    // again.
    if (_group) std::erase(_group->_toggles, this);
    _group = group;
    if (!group) return;
    group->_toggles.push_back(this);
    // A toggle that joins while on wins over the member that was on.
    if (_on) group->TurnedOn(*this);
}

void Toggle::SetIcons(std::string_view onIcon, std::string_view offIcon) {
    _onIcon = onIcon;
    _offIcon = offIcon;
    Show(false);
}

void Toggle::SetArt(std::string_view onArt, std::string_view offArt) {
    _onArt = onArt;
    _offArt = offArt;
    Show(false);
}

// The knob is as wide as the track is high, so it can move half the difference either way: a 100
// by 40 track gives 30 or -30.
Vector2 Toggle::KnobPosition() const {
    // The knob rests inside the track's rounded ends.
    const float travel = std::max(0.0f, Size().x - Size().y) * 0.5f;
    return {_on ? travel : -travel, 0};
}

void Toggle::Show(bool animate) {
    _background->SetArt(_on ? _onArt : _offArt);
    if (_icon) _icon->SetArt(_on ? _onIcon : _offIcon);
    if (_knob) {
        if (animate)
            _root->Anim().Move(*_knob, KnobPosition(), theme::motion::Toggle, Ease::OutBack);
        else
            _knob->SetAnchoredPosition(KnobPosition());
    }
    // Needed on a value change too, since a tab's label alpha depends on _on.
    OnLookChanged();
}

void Toggle::OnLayout() {
    if (!_knob) return;
    const float d = Size().y;
    _knob->SetSize({d, d});
    // A running slide keeps control of the position; setting it here would make the knob jump.
    if (!_root->Anim().IsAnimating(*_knob)) _knob->SetAnchoredPosition(KnobPosition());
}

void Toggle::OnLookChanged() {
    const float base = IsInteractable() ? 1.0f : theme::rules::Disabled.r;
    const float shade = _pressedLook ? 0.85f : 1.0f;
    // Alpha is carried over because SetAlpha keeps the group fade in it.
    tint = {base * shade, base * shade, base * shade, tint.a};
    // A tab that is off sinks back: its label dims.
    if (_style == ToggleStyle::Tab) _label->SetAlpha(_on ? 1.0f : 0.75f);
    _background->SetColor(_color);
}

void Toggle::OnPointerDown(const PointerEvent&) {
    _held = true;
    _pressedLook = true;
    OnLookChanged();
}

void Toggle::OnPointerDrag(const PointerEvent& e) {
    if (!_held || _pressedLook == e.inside) return;
    _pressedLook = e.inside;
    OnLookChanged();
}

bool Toggle::OnPointerUp(const PointerEvent& e) {
    // Worked out before the flags are cleared. A release outside, or a toggle disabled during the
    // press, is no click.
    const bool click = _held && e.inside && IsInteractable();
    _held = false;
    _pressedLook = false;
    OnLookChanged();
    return click;
}

void Toggle::OnPointerCancel() {
    _held = false;
    _pressedLook = false;
    OnLookChanged();
}

void Toggle::Activate() {
    if (!IsInteractable()) return;
    // Only this path is guarded; SetIsOn(false) from code can still leave the group with none on.
    if (_on && _group && !_group->allowSwitchOff) return; // the chosen tab stays chosen
    SetIsOn(!_on);
}

ToggleGroup::~ToggleGroup() {
    // Otherwise a toggle destroyed later would reach into the dead group through SetGroup.
    for (Toggle* t : _toggles)
        t->_group = nullptr;
}

Toggle* ToggleGroup::ActiveToggle() const {
    for (Toggle* t : _toggles)
        if (t->IsOn()) return t;
    return nullptr;
}

void ToggleGroup::TurnedOn(Toggle& on) {
    // Index loop: turning one off runs its listeners, which may regroup.
    for (std::size_t i = 0; i < _toggles.size(); ++i)
        if (_toggles[i] != &on && _toggles[i]->IsOn()) _toggles[i]->SetIsOn(false);
}

} // namespace gt::ui
