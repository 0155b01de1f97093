// A scripted pointer and keyboard for the headless backend: events pinned to
// frame numbers (frame 0 is the first frame the backend steps), fed into
// gt::Input at the start of their frame, in the order they were added.
#pragma once
#include "platform/Input.hpp"
#include "platform/Math.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gt {

class InputScript {
public:
    enum class Kind { Press, Move, Release, Key, FocusLoss, Text };
    struct Event {
        std::uint64_t frame = 0;
        Kind kind = Kind::Move;
        Vector2 pos{}; // window pixels, y down (pointer events)
        Key key = Key::Back;
        std::string text = {}; // typed text (Text events)
    };

    InputScript& Press(std::uint64_t frame, Vector2 pos);
    InputScript& Move(std::uint64_t frame, Vector2 pos);
    InputScript& Release(std::uint64_t frame, Vector2 pos);
    InputScript& KeyPress(std::uint64_t frame, Key key);
    // The window loses the focus (is minimised, goes to the background) before `frame`.
    InputScript& FocusLoss(std::uint64_t frame);
    InputScript& Type(std::uint64_t frame, std::string text);
    // Press at `from` on `frame`, move in a straight line over `frames` frames and
    // release at `to` on frame `frame + frames` (at least one frame later).
    InputScript& Drag(std::uint64_t frame, Vector2 from, Vector2 to, int frames);

    // One event per line: "<frame> press <x> <y>", "<frame> move <x> <y>",
    // "<frame> release <x> <y>", "<frame> key <name>" (back, 1-9, b, i, h, m, n, r, f,
    // p, space, enter, left, right, up, down, tab, backtab, backspace), "<frame> focus-lost",
    // "<frame> text <characters>" (typed, the rest of the line after one space); blank
    // lines and lines starting with '#' are skipped. Lines may come in any frame order.
    // Positions are window pixels, finite and within MaxCoordinate. On a bad line returns
    // nothing and describes the line in `error`.
    static std::optional<InputScript> Parse(std::string_view text, std::string* error = nullptr);

    // Feeds the events of `frame` into gt::Input. Call after Input::BeginFrame.
    void Apply(std::uint64_t frame) const;

    const std::vector<Event>& Events() const { return _events; }
    bool Empty() const { return _events.empty(); }
    std::uint64_t LastFrame() const;

    static std::optional<Key> KeyFromName(std::string_view name);

    // Far beyond any window, yet small enough for every conversion to cells.
    static constexpr float MaxCoordinate = 1e6f;

private:
    InputScript& Add(Event e);
    std::vector<Event> _events; // sorted by frame, insertion order within a frame
};

} // namespace gt
