// Scroll views: drag, glide and clamping.
#include "platform/ui/ScrollView.hpp"

#include "platform/ui/Root.hpp"

#include <algorithm>
#include <cmath>

namespace gt::ui {

namespace {
// Turns pointer drags and frame ticks into a single offset, which Apply clamps and writes as the
// content's position. A press stores the grab point and stops any glide; a drag places the content
// relative to that point and keeps a smoothed speed. After the release, Tick carries the offset on
// at that speed until it fades or an end is reached. Layout and height changes go through Apply
// too, so the offset stays valid when the view or its content shrinks.
constexpr float kGlideDecay = 5.0f; // per second
constexpr float kStopSpeed = 8.0f;  // units per second
constexpr float kRestTime = 0.08f;  // seconds without moving before a release that ends a flick
} // namespace

ScrollView::ScrollView(Root& root, std::string name) : Widget(root, std::move(name)) {
    raycastTarget = true;
    _content = Add<Widget>("Content");
    _content->SetAnchors({0, 1}, {1, 1});
    _content->SetPivot({0.5f, 1});
    _content->SetSize({0, 0});
    root.WantTicks(*this);
}

void ScrollView::SetContentHeight(float height) {
    _content->SetSize({0, std::max(0.0f, height)});
    Apply();
}

float ScrollView::ContentHeight() const {
    return _content->Size().y;
}

float ScrollView::MaxOffset() const {
    // Content no taller than the view gives 0, which also keeps the upper bound of the clamp in
    // Apply from falling below its lower one.
    return std::max(0.0f, ContentHeight() - Size().y);
}

void ScrollView::StackRows(float spacing, float padding) {
    float y = padding;
    bool first = true;
    for (const auto& c : _content->Children()) {
        Widget* w = c->AsWidget();
        if (!w || !w->ActiveSelf()) continue;
        if (!first) y += spacing;
        first = false;
        const float h = w->SizeDelta().y;
        w->SetAnchors({0, 1}, {1, 1});
        w->SetPivot({0.5f, 1});
        // The x anchors span the content, so the width here is a difference from it: -2 * padding
        // leaves the padding free at both sides.
        w->SetSize({-2 * padding, h});
        w->SetAnchoredPosition({0, -y});
        y += h;
    }
    // Two rows of 96 with spacing 16 and padding 8 sit at -8 and -120, and the height comes to 216
    // + 8 = 224.
    SetContentHeight(y + padding);
}

void ScrollView::ScrollTo(float offset) {
    _velocity = 0;
    _offset = offset;
    Apply();
}

void ScrollView::Apply() {
    _offset = std::clamp(_offset, 0.0f, MaxOffset());
    _content->SetAnchoredPosition({0, _offset});
}

void ScrollView::OnLayout() {
    clip = ClipRect{CenterOffset(), Size()};
    Apply();
}

void ScrollView::OnPointerDown(const PointerEvent& e) {
    _dragging = true;
    _sinceMove = 0;
    _velocity = 0;
    _grabOffset = _offset;
    _grabY = e.pressPosition.y;
    _lastY = e.pressPosition.y;
}

void ScrollView::OnPointerDrag(const PointerEvent& e) {
    if (!_dragging) return;
    // The floor keeps a zero or tiny frame time from dividing the move into a huge speed.
    const float dt = std::max(_root->DeltaTime(), 1e-3f);
    // The speed of the last moves, smoothed, is the speed the list glides on with.
    _velocity = _velocity * 0.4f + (e.position.y - _lastY) / dt * 0.6f;
    _lastY = e.position.y;
    _sinceMove = 0;
    // Measured from the grab point rather than added up move by move, so after dragging past an
    // end the content stays under the pointer on the way back.
    _offset = _grabOffset + (e.position.y - _grabY);
    Apply();
}

bool ScrollView::OnPointerUp(const PointerEvent& e) {
    _offset = _grabOffset + (e.position.y - _grabY);
    Apply();
    _dragging = false;
    if (_sinceMove > kRestTime) _velocity = 0; // a finger that rested before letting go does not flick
    return false;
}

void ScrollView::OnPointerCancel() {
    _dragging = false;
    _velocity = 0;
}

void ScrollView::Tick(float dt) {
    if (_dragging) {
        _sinceMove += dt;
        return;
    }
    if (_velocity == 0) return;
    _offset += _velocity * dt;
    // The exponential makes the fading independent of the frame rate: a flick at 800 falls to the
    // stop speed of 8 after ln(100) / 5, about 0.92 seconds.
    _velocity *= std::exp(-kGlideDecay * dt);
    if (std::abs(_velocity) < kStopSpeed || _offset <= 0 || _offset >= MaxOffset()) _velocity = 0;
    Apply();
}

} // namespace gt::ui
