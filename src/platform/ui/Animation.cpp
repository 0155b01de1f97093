// The interface animation pool.
#include "platform/ui/Animation.hpp"

#include "platform/Log.hpp"
#include "platform/ui/Text.hpp"
#include "platform/ui/Widget.hpp"

#include <algorithm>

namespace gt::ui {

// Runs interface animations from a fixed array of slots. A starter method claims a slot through
// Start and gets back a handle made of its index and generation. Update then waits out the delay,
// lets Begin record the widget's current values, has Apply write the blend for the elapsed time,
// and leaves Finish to free the slot and run the callback. Freeing a slot raises its generation,
// so old handles stop matching even once the slot is taken again. Slots hold plain widget
// pointers, so a widget's animations must be stopped before it is destroyed.
bool Animations::Handle::IsActive() const {
    if (!_owner || _index >= Capacity) return false;
    const Slot& s = _owner->_slots[_index];
    return s.active && s.generation == _generation;
}

void Animations::Handle::Kill() {
    if (!IsActive()) return;
    Slot& s = _owner->_slots[_index];
    s.active = false;
    ++s.generation;
    s.done.Reset();
}

// Takes the lowest free slot and clears what an earlier animation left in it. Height and curve are
// cleared too, so Jump and ScaleCurve must set theirs after this call. When all 256 slots are in
// use the handle comes back empty and the callback never runs.
Animations::Handle Animations::Start(Kind kind, Widget& w, const float* to, int n, float duration, Ease ease,
                                     float delay, Done done) {
    for (std::uint32_t i = 0; i < Capacity; ++i) {
        Slot& s = _slots[i];
        if (s.active) continue;
        s.active = true;
        s.started = false;
        s.kind = kind;
        s.ease = ease;
        s.target = &w;
        s.duration = std::max(duration, 0.0f);
        s.elapsed = 0;
        s.delay = delay;
        s.height = 0;
        s.curve = nullptr;
        // `to` may be null when n is 0, because k < n is tested before it is read.
        for (int k = 0; k < 4; ++k)
            s.to[k] = k < n ? to[k] : 0.0f;
        s.done = std::move(done);
        _end = std::max(_end, i + 1);
        return Handle(this, i, s.generation);
    }
    LogWarning("Interface animation pool exhausted ({} running)", Capacity);
    return {};
}

void Animations::Begin(Slot& s) {
    s.started = true;
    if (s.kind == Kind::After) return; // timers run side by side
    // Only animations that have begun are stopped. One still waiting out its delay survives, and
    // when its turn comes it stops this one in the same way if it is still running. The stopped
    // ones lose their callbacks.
    for (std::uint32_t i = 0; i < _end; ++i)
        if (Slot& o = _slots[i];
            &o != &s && o.active && o.started && o.target == s.target && o.kind == s.kind) {
            o.active = false;
            ++o.generation;
            o.done.Reset();
        }
    Widget& w = *s.target;
    switch (s.kind) {
    case Kind::Scale:
        s.from[0] = w.Scale().x;
        s.from[1] = w.Scale().y;
        break;
    case Kind::Move:
    case Kind::Jump:
        s.from[0] = w.AnchoredPosition().x;
        s.from[1] = w.AnchoredPosition().y;
        break;
    case Kind::Rotate:
        s.from[0] = w.localRotation;
        break;
    case Kind::Tint: {
        const Color c = w.GetColor();
        s.from[0] = c.r;
        s.from[1] = c.g;
        s.from[2] = c.b;
        s.from[3] = c.a;
        break;
    }
    case Kind::Fade:
        s.from[0] = w.Alpha();
        break;
    case Kind::Retype:
        static_cast<Text&>(w).BeginRetype();
        break;
    case Kind::ScaleCurve:
    case Kind::Count:
    case Kind::After:
        break;
    }
}

void Animations::Apply(Slot& s, float t) {
    Widget& w = *s.target;
    const float e = Evaluate(s.ease, t);
    const auto lerp = [&](int k) { return s.from[k] + (s.to[k] - s.from[k]) * e; };
    switch (s.kind) {
    case Kind::Scale:
        w.SetScale(Vector2{lerp(0), lerp(1)});
        break;
    case Kind::Move:
        w.SetAnchoredPosition({lerp(0), lerp(1)});
        break;
    case Kind::Jump:
        // The arc follows raw t, not the eased value: with a height of 40 it adds 30 at t = 0.25,
        // 40 at t = 0.5 and nothing at either end.
        w.SetAnchoredPosition({lerp(0), lerp(1) + s.height * 4.0f * t * (1.0f - t)});
        break;
    case Kind::Rotate:
        w.SetRotation(lerp(0));
        break;
    case Kind::Tint:
        w.SetColor({lerp(0), lerp(1), lerp(2), lerp(3)});
        break;
    case Kind::Fade:
        w.SetAlpha(lerp(0));
        break;
    case Kind::ScaleCurve:
        // The curve is read at seconds, not at t, which is why Kill also moves `elapsed` to the
        // end when it completes an animation.
        if (s.curve) w.SetScale(s.curve->Evaluate(std::min(s.elapsed, s.duration)));
        break;
    case Kind::Retype:
        static_cast<Text&>(w).ApplyRetype(t);
        break;
    case Kind::Count:
        static_cast<Text&>(w).SetNumber(s.numberFrom + (s.numberTo - s.numberFrom) * static_cast<double>(e),
                                        s.format);
        break;
    case Kind::After:
        break;
    }
}

// The callback is moved out and the slot freed before the call, so the callback may start an
// animation that lands in this very slot without it being ended or overwritten here.
void Animations::Finish(Slot& s) {
    Done done = std::move(s.done);
    s.active = false;
    ++s.generation;
    if (done) done();
}

Animations::Handle Animations::Scale(Widget& w, Vector2 to, float duration, Ease ease, float delay,
                                     Done done) {
    const float v[2] = {to.x, to.y};
    Handle h = Start(Kind::Scale, w, v, 2, duration, ease, delay, std::move(done));
    // Beginning now rather than in the next Update takes the starting scale of this moment and
    // stops a running Scale at once. The IsActive test matters: the empty handle of a full pool
    // has index 0, which is somebody else's slot.
    if (delay <= 0 && h.IsActive()) Begin(_slots[h._index]);
    return h;
}

Animations::Handle Animations::Move(Widget& w, Vector2 to, float duration, Ease ease, float delay,
                                    Done done) {
    const float v[2] = {to.x, to.y};
    Handle h = Start(Kind::Move, w, v, 2, duration, ease, delay, std::move(done));
    if (delay <= 0 && h.IsActive()) Begin(_slots[h._index]);
    return h;
}

Animations::Handle Animations::Rotate(Widget& w, float degrees, float duration, Ease ease, float delay,
                                      Done done) {
    Handle h = Start(Kind::Rotate, w, &degrees, 1, duration, ease, delay, std::move(done));
    if (delay <= 0 && h.IsActive()) Begin(_slots[h._index]);
    return h;
}

Animations::Handle Animations::Tint(Widget& w, Color to, float duration, Ease ease, float delay, Done done) {
    const float v[4] = {to.r, to.g, to.b, to.a};
    Handle h = Start(Kind::Tint, w, v, 4, duration, ease, delay, std::move(done));
    if (delay <= 0 && h.IsActive()) Begin(_slots[h._index]);
    return h;
}

Animations::Handle Animations::Fade(Widget& w, float to, float duration, Ease ease, float delay, Done done) {
    Handle h = Start(Kind::Fade, w, &to, 1, duration, ease, delay, std::move(done));
    if (delay <= 0 && h.IsActive()) Begin(_slots[h._index]);
    return h;
}

Animations::Handle Animations::Jump(Widget& w, Vector2 to, float height, float duration, Ease ease,
                                    float delay, Done done) {
    const float v[2] = {to.x, to.y};
    Handle h = Start(Kind::Jump, w, v, 2, duration, ease, delay, std::move(done));
    if (!h.IsActive()) return h;
    _slots[h._index].height = height;
    if (delay <= 0) Begin(_slots[h._index]);
    return h;
}

Animations::Handle Animations::ScaleCurve(Widget& w, const Curve& curve, float duration, float delay,
                                          Done done) {
    Handle h = Start(Kind::ScaleCurve, w, nullptr, 0, duration, Ease::Linear, delay, std::move(done));
    if (!h.IsActive()) return h;
    _slots[h._index].curve = &curve;
    if (delay <= 0) {
        Begin(_slots[h._index]);
        Apply(_slots[h._index], 0);
    }
    return h;
}

Animations::Handle Animations::Retype(Text& t, std::string_view to, float duration, float delay, Done done) {
    t.PrepareRetype(to);
    Handle h = Start(Kind::Retype, t, nullptr, 0, duration, Ease::Linear, delay, std::move(done));
    if (delay <= 0 && h.IsActive()) Begin(_slots[h._index]);
    return h;
}

Animations::Handle Animations::Count(Text& t, double from, double to, float duration, NumberFormat format,
                                     Ease ease, float delay, Done done) {
    Handle h = Start(Kind::Count, t, nullptr, 0, duration, ease, delay, std::move(done));
    if (!h.IsActive()) return h;
    Slot& s = _slots[h._index];
    s.numberFrom = from;
    s.numberTo = to;
    s.format = format;
    if (delay <= 0) {
        Begin(s);
        Apply(s, 0);
    }
    return h;
}

// The duration is 0, so the timer ends in the same Update pass in which its delay runs out.
// Without a delay it is only marked as started, and `done` still runs from Update, never inside
// this call.
Animations::Handle Animations::After(Widget& owner, float seconds, Done done) {
    // A timer is its delay; it never replaces another.
    Handle h = Start(Kind::After, owner, nullptr, 0, 0, Ease::Linear, seconds, std::move(done));
    if (seconds <= 0 && h.IsActive()) _slots[h._index].started = true;
    return h;
}

void Animations::Kill(Widget& w, bool complete) {
    for (std::uint32_t i = 0; i < _end; ++i) {
        Slot& s = _slots[i];
        if (!s.active || s.target != &w) continue;
        if (!complete) {
            s.active = false;
            ++s.generation;
            s.done.Reset();
            continue;
        }
        // A delayed animation has no starting values yet, so it has to begin before Apply can
        // blend from them.
        if (!s.started) Begin(s);
        s.elapsed = s.duration;
        Apply(s, 1.0f);
        Finish(s);
    }
}

bool Animations::IsAnimating(const Widget& w) const {
    for (std::uint32_t i = 0; i < _end; ++i)
        if (const Slot& s = _slots[i]; s.active && s.started && s.target == &w && s.kind != Kind::After)
            return true;
    return false;
}

int Animations::ActiveCount() const {
    int n = 0;
    for (std::uint32_t i = 0; i < _end; ++i)
        n += _slots[i].active ? 1 : 0;
    return n;
}

void Animations::Update(float dt) {
    // What runs may start more (read _end again each time round); what ends may
    // leave the top of the pool free.
    for (std::uint32_t i = 0; i < _end; ++i) {
        Slot& s = _slots[i];
        if (!s.active) continue;
        float step = dt;
        if (!s.started) {
            s.delay -= dt;
            if (s.delay > 0) continue;
            // Time left over from the delay goes to the animation: with 0.05 s still to wait and
            // dt = 0.08, it starts 0.03 s in.
            step = -s.delay;
            Begin(s);
        }
        s.elapsed += step;
        const float t = s.duration > 0 ? std::min(s.elapsed / s.duration, 1.0f) : 1.0f;
        const std::uint32_t generation = s.generation;
        Apply(s, t);
        // The generation is compared as well as `active` because the slot may have been freed and
        // taken again during Apply; finishing it then would end the newcomer.
        if (!s.active || s.generation != generation) continue; // stopped by what it changed
        if (t >= 1.0f) Finish(s);
    }
    // Only this loop lowers _end; a Kill between updates leaves it where it is until the next
    // pass.
    while (_end > 0 && !_slots[_end - 1].active)
        --_end;
}

} // namespace gt::ui
