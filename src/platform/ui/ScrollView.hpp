// A vertical list in a window that clips it: drag to scroll (a drag that starts
// on a row's button scrolls once it passes the drag threshold, and the button
// does not click), a flick keeps gliding and slows down, and the offset always
// stays between the top and the end of the content.
#pragma once
#include "platform/ui/Widget.hpp"

namespace gt::ui {

class ScrollView : public Widget {
public:
    ScrollView(Root& root, std::string name);

    // Where the rows go; anchored to the top and as wide as the view.
    Widget& Content() const { return *_content; }
    void SetContentHeight(float height);
    float ContentHeight() const;
    // Lays the active widgets of the content out from the top, one under the other,
    // `spacing` apart with `padding` at both ends, each as wide as the content less
    // the padding; the content's height then fits them.
    void StackRows(float spacing, float padding = 0);

    // 0 shows the top of the content; MaxOffset its end.
    void ScrollTo(float offset);
    float Offset() const { return _offset; }
    float MaxOffset() const;

    bool TakesDrags() const override { return true; }
    void OnPointerDown(const PointerEvent& e) override;
    void OnPointerDrag(const PointerEvent& e) override;
    bool OnPointerUp(const PointerEvent& e) override;
    void OnPointerCancel() override;
    void Tick(float dt) override;

protected:
    void OnLayout() override;

private:
    void Apply();

    Widget* _content = nullptr;
    float _offset = 0;
    float _velocity = 0; // units per second, while gliding
    float _grabOffset = 0, _grabY = 0, _lastY = 0;
    float _sinceMove = 0; // seconds since the held pointer last moved
    bool _dragging = false;
};

} // namespace gt::ui
