// A horizontal bar from a minimum to a maximum: a track, a fill that grows from
// the left edge and, when it can be dragged, a knob. The fill is drawn whole and
// cut at the value, so a bar that moves every frame (a countdown) is still copied
// 1:1 and rasterised once.
#pragma once
#include "platform/ui/Listeners.hpp"
#include "platform/ui/Widget.hpp"

namespace gt::ui {

class Picture;

class Slider : public Widget {
public:
    using Listener = Listeners<float>::Listener;

    // A bar to read (the countdown) or, with `draggable`, a control with a knob.
    Slider(Root& root, std::string name, bool draggable = false);

    void SetRange(float min, float max);
    float Min() const { return _min; }
    float Max() const { return _max; }
    // Clamped into the range; listeners run when it changes.
    void SetValue(float v);
    void SetValueWithoutNotify(float v);
    float Value() const { return _value; }
    float Normalized() const;
    void AddListener(Listener listener);
    void RemoveAllListeners();

    Picture& Track() const { return *_track; }
    Picture& Fill() const { return *_fill; }
    Picture* Knob() const { return _knob; }

    bool Focusable() const override { return _knob != nullptr; }
    void OnPointerDown(const PointerEvent& e) override;
    void OnPointerDrag(const PointerEvent& e) override;
    bool OnPointerUp(const PointerEvent& e) override;

protected:
    void OnLayout() override;

private:
    void Show();
    void SetFromPointer(Vector2 canvasPoint);

    float _min = 0, _max = 1, _value = 0;
    Picture* _track = nullptr;
    Picture* _fill = nullptr;
    Picture* _knob = nullptr;
    Listeners<float> _listeners;
};

} // namespace gt::ui
