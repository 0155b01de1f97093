// Interface animations: scale, position, rotation, colour, alpha, a jump, a
// scale curve, a text that is typed over and a number that counts, each from the
// widget's current value to a target over a duration with an easing, optionally
// after a delay and with a completion callback. They run on the interface clock
// (which keeps going while the game is paused) from a fixed pool: starting and
// running them allocates nothing.
#pragma once
#include "platform/Curve.hpp"
#include "platform/InplaceFunction.hpp"
#include "platform/Math.hpp"
#include "platform/Tween.hpp"

#include <array>
#include <cstdint>
#include <string_view>

namespace gt::ui {

class Widget;
class Text;

// How a counting number is written.
enum class NumberFormat { Plain, Thousands };

class Animations {
public:
    using Done = InplaceFunction<void(), 32>;
    static constexpr std::size_t Capacity = 256;

    class Handle {
    public:
        Handle() = default;
        bool IsActive() const;
        // Stops it where it is; its completion does not run.
        void Kill();

    private:
        friend class Animations;
        Handle(Animations* owner, std::uint32_t index, std::uint32_t generation)
            : _owner(owner), _index(index), _generation(generation) {}
        Animations* _owner = nullptr;
        std::uint32_t _index = 0, _generation = 0;
    };

    Animations() = default;
    Animations(const Animations&) = delete;
    Animations& operator=(const Animations&) = delete;

    // Each starts from the widget's value at the moment it begins (after its delay).
    // An animation that begins replaces the running ones of the same kind on that widget.
    Handle Scale(Widget& w, Vector2 to, float duration, Ease ease = Ease::OutQuad, float delay = 0,
                 Done done = nullptr);
    Handle Scale(Widget& w, float to, float duration, Ease ease = Ease::OutQuad, float delay = 0,
                 Done done = nullptr) {
        return Scale(w, Vector2{to, to}, duration, ease, delay, std::move(done));
    }
    // The anchored position.
    Handle Move(Widget& w, Vector2 to, float duration, Ease ease = Ease::OutQuad, float delay = 0,
                Done done = nullptr);
    Handle Rotate(Widget& w, float degrees, float duration, Ease ease = Ease::OutQuad, float delay = 0,
                  Done done = nullptr);
    // The widget's own colour (SetColor).
    Handle Tint(Widget& w, Color to, float duration, Ease ease = Ease::Linear, float delay = 0,
                Done done = nullptr);
    // The group alpha (SetAlpha).
    Handle Fade(Widget& w, float to, float duration, Ease ease = Ease::Linear, float delay = 0,
                Done done = nullptr);
    // To `to` along an arc `height` units above the straight line (position eased by `ease`).
    Handle Jump(Widget& w, Vector2 to, float height, float duration, Ease ease = Ease::OutQuad,
                float delay = 0, Done done = nullptr);
    // Uniform scale read from `curve` at the seconds since the start, for `duration`
    // seconds (the curve must outlive the animation).
    Handle ScaleCurve(Widget& w, const Curve& curve, float duration, float delay = 0, Done done = nullptr);
    // The characters of `to` replace those of the current text from the left.
    Handle Retype(Text& t, std::string_view to, float duration, float delay = 0, Done done = nullptr);
    Handle Count(Text& t, double from, double to, float duration,
                 NumberFormat format = NumberFormat::Thousands, Ease ease = Ease::OutQuad, float delay = 0,
                 Done done = nullptr);
    // Runs `done` after `seconds`; stopped with the widget's other animations.
    Handle After(Widget& owner, float seconds, Done done);

    // Stops every animation of `w`; with `complete`, each jumps to its end first
    // (and runs its completion).
    void Kill(Widget& w, bool complete = false);
    bool IsAnimating(const Widget& w) const;
    int ActiveCount() const;

    void Update(float dt);

private:
    enum class Kind : std::uint8_t {
        Scale,
        Move,
        Rotate,
        Tint,
        Fade,
        Jump,
        ScaleCurve,
        Retype,
        Count,
        After
    };
    struct Slot {
        bool active = false;
        bool started = false;
        std::uint32_t generation = 1;
        Kind kind = Kind::Scale;
        Ease ease = Ease::Linear;
        NumberFormat format = NumberFormat::Thousands;
        Widget* target = nullptr;
        float duration = 0, elapsed = 0, delay = 0, height = 0;
        float from[4] = {}, to[4] = {};
        double numberFrom = 0, numberTo = 0;
        const Curve* curve = nullptr;
        Done done;
    };

    Handle Start(Kind kind, Widget& w, const float* to, int n, float duration, Ease ease, float delay,
                 Done done);
    void Begin(Slot& s);
    void Apply(Slot& s, float t);
    void Finish(Slot& s);

    std::array<Slot, Capacity> _slots;
    // One past the highest slot in use: the passes over the pool stop there (slots
    // are taken lowest first, so a handful of animations walk a handful of slots).
    std::uint32_t _end = 0;
};

} // namespace gt::ui
