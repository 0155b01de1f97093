// Sliders: value, clipped fill and the dragged knob.
#include "platform/ui/Slider.hpp"

#include "platform/ui/Picture.hpp"
#include "platform/ui/Root.hpp"
#include "platform/ui/Theme.hpp"

#include <algorithm>

namespace gt::ui {

namespace {
// Keeps a value inside a range and shows it as a clipped fill and, when draggable, a knob. Pointer
// events are mapped back to a value and go through SetValue, so dragging notifies listeners just
// as code does. Both setters end in Show, which derives the picture from the value and the current
// layout.
constexpr float kFillInset = 6; // the fill lies inside the track's rim
}

Slider::Slider(Root& root, std::string name, bool draggable) : Widget(root, std::move(name)) {
    raycastTarget = draggable;
    _track = Add<Picture>("Track", theme::art::SliderTrack);
    _track->Stretch();
    _fill = Add<Picture>("Fill", theme::art::SliderFill);
    _fill->Stretch(kFillInset, kFillInset, kFillInset, kFillInset);
    // The knob also marks the slider as draggable: Focusable tests for it, and the layout and
    // drawing code skip it when it is null.
    if (draggable) {
        _knob = Add<Picture>("Knob", theme::art::SliderKnob);
        _knob->SetPreserveAspect(true);
    }
    SetSize({420, 44});
}

void Slider::SetRange(float min, float max) {
    _min = min;
    // A maximum below the minimum collapses the range to one point, which keeps the clamp valid
    // and makes Normalized return 0. The value is then clamped again without telling the
    // listeners.
    _max = std::max(min, max);
    SetValueWithoutNotify(_value);
}

float Slider::Normalized() const {
    return _max > _min ? (_value - _min) / (_max - _min) : 0.0f;
}

void Slider::SetValue(float v) {
    const float before = _value;
    SetValueWithoutNotify(v);
    // Compared after clamping, so pushing further against an end of the range stays silent.
    if (_value != before) _listeners.Invoke(_value);
}

void Slider::SetValueWithoutNotify(float v) {
    _value = std::clamp(v, _min, _max);
    Show();
}

void Slider::AddListener(Listener listener) {
    _listeners.Add(std::move(listener));
}

void Slider::RemoveAllListeners() {
    _listeners.RemoveAll();
}

void Slider::OnLayout() {
    if (_knob) {
        const float d = Size().y * 1.6f;
        _knob->SetSize({d, d});
    }
    Show();
}

void Slider::Show() {
    // The fill is null until the constructor adds it, so a layout before that has nothing to show.
    if (!_fill) return;
    // The fill keeps its full size (one raster) and is cut at the value.
    const Rect r = _fill->LocalRect();
    const float w = r.w * Normalized();
    // The clip is given by its centre, so half the width is added to hold the left edge still: at
    // a quarter of a 408 wide fill, w is 102 and the centre lies 51 from the left.
    _fill->clip = ClipRect{{r.x + w * 0.5f, r.y + r.h * 0.5f}, {w, r.h + 2}};
    _fill->SetActive(w > 0.5f);
    if (_knob) _knob->SetAnchoredPosition({(Normalized() - 0.5f) * (Size().x - 2 * kFillInset), 0});
}

void Slider::SetFromPointer(Vector2 p) {
    // Undoing the widget's whole transform lets the pointer be compared with the local rectangle
    // even when the slider is moved or scaled.
    const Vector2 local = WorldAffine(*this).Inverse().Apply(p);
    const Rect r = LocalRect();
    const float inner = r.w - 2 * kFillInset;
    if (inner <= 0) return;
    // The reverse of the knob's placement in Show: in a 420 wide rectangle starting at -210, local
    // x -102 gives (-102 + 210 - 6) / 408 = 0.25. Points beyond the ends give 0 or 1.
    const float t = std::clamp((local.x - r.x - kFillInset) / inner, 0.0f, 1.0f);
    SetValue(_min + (_max - _min) * t);
}

void Slider::OnPointerDown(const PointerEvent& e) {
    SetFromPointer(e.position);
}

void Slider::OnPointerDrag(const PointerEvent& e) {
    SetFromPointer(e.position);
}

bool Slider::OnPointerUp(const PointerEvent& e) {
    SetFromPointer(e.position);
    return false;
}

} // namespace gt::ui
