// Scripted input: building, parsing and replaying pointer and key events.
#include "platform/headless/InputScript.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fmt/format.h>

namespace gt {

// The builder methods all store through here, so the events are in frame order whenever Apply or
// LastFrame searches them. With stored frames 2, 5, 5, a new event for frame 2 goes in at index 1
// and one for frame 5 goes at the end. Insertion may reallocate, so references taken from Events()
// do not outlive it.
InputScript& InputScript::Add(Event e) {
    // Keep frame order; a new event goes after every event of its own frame.
    auto it = std::upper_bound(_events.begin(), _events.end(), e.frame,
                               [](std::uint64_t f, const Event& x) { return f < x.frame; });
    _events.insert(it, e);
    return *this;
}

// Key::Back and the empty text only fill the aggregate: for pointer kinds Apply reads nothing but
// pos.
InputScript& InputScript::Press(std::uint64_t frame, Vector2 pos) {
    return Add({frame, Kind::Press, pos, Key::Back, {}});
}
InputScript& InputScript::Move(std::uint64_t frame, Vector2 pos) {
    return Add({frame, Kind::Move, pos, Key::Back, {}});
}
InputScript& InputScript::Release(std::uint64_t frame, Vector2 pos) {
    return Add({frame, Kind::Release, pos, Key::Back, {}});
}
InputScript& InputScript::KeyPress(std::uint64_t frame, Key key) {
    return Add({frame, Kind::Key, {}, key, {}});
}
InputScript& InputScript::Type(std::uint64_t frame, std::string text) {
    return Add({frame, Kind::Text, {}, Key::Back, std::move(text)});
}

InputScript& InputScript::FocusLoss(std::uint64_t frame) {
    return Add({frame, Kind::FocusLoss, {}, Key::Back});
}

// A drag of 4 frames from x = 0 to x = 8 presses on `frame`, moves to 2, 4 and 6 on the next three
// frames and releases at 8 on the fourth. A count of zero or less becomes 1, which leaves a press
// and, one frame later, a release with no move between them.
InputScript& InputScript::Drag(std::uint64_t frame, Vector2 from, Vector2 to, int frames) {
    frames = std::max(frames, 1);
    Press(frame, from);
    for (int i = 1; i < frames; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(frames);
        Move(frame + static_cast<std::uint64_t>(i), from + (to - from) * t);
    }
    // The end point is passed as given rather than interpolated, so rounding cannot shift the
    // release away from `to`.
    return Release(frame + static_cast<std::uint64_t>(frames), to);
}

// No replay position is kept between calls: each call searches afresh, so a frame can be applied
// again or out of order, and the events of a frame that is never asked for are never sent.
void InputScript::Apply(std::uint64_t frame) const {
    // With event frames 1, 4, 4, 7, asking for 4 starts at index 1 and stops at the 7; asking for
    // 5 lands on the 7 straight away and sends nothing.
    auto it = std::lower_bound(_events.begin(), _events.end(), frame,
                               [](const Event& x, std::uint64_t f) { return x.frame < f; });
    for (; it != _events.end() && it->frame == frame; ++it) {
        switch (it->kind) {
        case Kind::Press:
            Input::PointerPressed(it->pos);
            break;
        case Kind::Move:
            Input::PointerMoved(it->pos);
            break;
        case Kind::Release:
            Input::PointerReleased(it->pos);
            break;
        case Kind::Key:
            Input::KeyPressed(it->key);
            break;
        case Kind::FocusLoss:
            Input::LoseFocus();
            break;
        case Kind::Text:
            Input::TextTyped(it->text);
            break;
        }
    }
}

// The last event has the highest frame because the list is sorted. The result 0 also fits a script
// whose events are all on frame 0; Empty() tells the two apart.
std::uint64_t InputScript::LastFrame() const {
    return _events.empty() ? 0 : _events.back().frame;
}

// Names match exactly, case included, so "Back" or "0" gives nothing and Parse reports an unknown
// key.
std::optional<Key> InputScript::KeyFromName(std::string_view n) {
    static constexpr struct {
        std::string_view name;
        Key key;
    } kNames[] = {{"back", Key::Back},
                  {"1", Key::N1},
                  {"2", Key::N2},
                  {"3", Key::N3},
                  {"4", Key::N4},
                  {"5", Key::N5},
                  {"6", Key::N6},
                  {"7", Key::N7},
                  {"8", Key::N8},
                  {"9", Key::N9},
                  {"b", Key::B},
                  {"i", Key::I},
                  {"h", Key::H},
                  {"m", Key::M},
                  {"n", Key::N},
                  {"r", Key::R},
                  {"f", Key::F},
                  {"p", Key::P},
                  {"space", Key::Space},
                  {"enter", Key::Enter},
                  {"left", Key::Left},
                  {"right", Key::Right},
                  {"up", Key::Up},
                  {"down", Key::Down},
                  {"tab", Key::Tab},
                  {"backtab", Key::BackTab},
                  {"backspace", Key::Backspace}};
    for (const auto& k : kNames)
        if (k.name == n) return k.key;
    return std::nullopt;
}

namespace {

// The words are views into `line`, not copies: they are valid only as long as the text behind it,
// and Parse uses their addresses to find offsets in the line. Carriage returns count as blanks, so
// lines ending in CR LF split cleanly.
std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r'))
            ++i;
        std::size_t j = i;
        while (j < line.size() && line[j] != ' ' && line[j] != '\t' && line[j] != '\r')
            ++j;
        // After trailing blanks i and j both stand at the end; dropping that empty word lets Parse
        // call front() on the first word without a length check.
        if (j > i) out.push_back(line.substr(i, j - i));
        i = j;
    }
    return out;
}

// A coordinate: a finite number of window pixels within reach ("nan", "inf" and
// 1e30 would reach the board's cell arithmetic as nonsense).
bool ToCoordinate(std::string_view s, float* out) {
    // strtof needs a terminated string, which a view into the middle of a line is not.
    const std::string tmp(s);
    char* end = nullptr;
    *out = std::strtof(tmp.c_str(), &end);
    // The whole word must be consumed, so "12px" fails at the 'p'. `*out` has been written by now
    // even when the answer is false.
    return end && *end == '\0' && !tmp.empty() && std::isfinite(*out) &&
           std::abs(*out) <= InputScript::MaxCoordinate;
}

} // namespace

// Parsing is all or nothing: the first bad line discards the events read before it. `error` is
// written only on failure and may be null.
std::optional<InputScript> InputScript::Parse(std::string_view text, std::string* error) {
    InputScript script;
    int lineNo = 0;
    auto fail = [&](std::string_view why) -> std::optional<InputScript> {
        if (error) *error = fmt::format("line {}: {}", lineNo, why);
        return std::nullopt;
    };
    while (!text.empty()) {
        const std::size_t nl = text.find('\n');
        const std::string_view line = text.substr(0, nl);
        // The last line may lack a newline. It needs its own case because npos + 1 wraps to 0, and
        // substr(0) would hand back the same text forever.
        text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
        // Counted before blank and comment lines are skipped, so reported numbers match the text
        // as an editor shows it, starting at 1.
        ++lineNo;
        const auto w = Words(line);
        // A '#' is honoured only at the start of the first word; after an event it counts as extra
        // words, and "5 press 1 2 # note" is refused.
        if (w.empty() || w[0].front() == '#') continue;
        std::uint64_t frame = 0;
        const auto [p, ec] = std::from_chars(w[0].data(), w[0].data() + w[0].size(), frame);
        // Both tests are needed: ec catches signs, letters and values beyond 64 bits, while p
        // catches a number with a tail, such as "12a".
        if (ec != std::errc{} || p != w[0].data() + w[0].size())
            return fail("the frame number is not a number");
        if (w.size() < 2) return fail("an event needs a kind");
        const std::string_view kind = w[1];
        if (kind == "focus-lost") {
            if (w.size() != 2) return fail("focus-lost takes nothing more");
            script.FocusLoss(frame);
            continue;
        }
        if (kind == "key") {
            if (w.size() != 3) return fail("key needs exactly one name");
            const auto k = KeyFromName(w[2]);
            if (!k) return fail(fmt::format("unknown key '{}'", w[2]));
            script._events.push_back({frame, Kind::Key, {}, *k, {}});
            continue;
        }
        if (kind == "text") {
            // The characters after "text " up to the end of the line, spaces included.
            const std::size_t at = static_cast<std::size_t>(w[1].data() - line.data()) + w[1].size() + 1;
            // In "7 text  hi" the kind starts at 2 and is 4 long, so `at` is 7 and the second
            // space is typed too. In a bare "7 text" `at` is 7 but the line is 6 long, where
            // substr would throw.
            std::string_view typed = at < line.size() ? line.substr(at) : std::string_view{};
            if (!typed.empty() && typed.back() == '\r') typed.remove_suffix(1);
            if (typed.empty()) return fail("text needs the characters typed");
            script._events.push_back({frame, Kind::Text, {}, Key::Back, std::string(typed)});
            continue;
        }
        if (kind != "press" && kind != "move" && kind != "release")
            return fail(fmt::format("unknown event '{}'", kind));
        Vector2 pos;
        // The word count is tested first, since the later operands read w[2] and w[3].
        if (w.size() != 4 || !ToCoordinate(w[2], &pos.x) || !ToCoordinate(w[3], &pos.y))
            return fail(fmt::format("{} needs x and y, finite window pixels within {}", kind,
                                    InputScript::MaxCoordinate));
        // Other kinds were turned away above, so whatever is neither press nor move here is a
        // release.
        const Kind k = kind == "press" ? Kind::Press : kind == "move" ? Kind::Move : Kind::Release;
        script._events.push_back({frame, k, pos, Key::Back, {}});
    }
    // One sort at the end, not one insertion per line: a script written in any
    // order reads as fast as one in frame order. Lines of one frame keep their order.
    const auto byFrame = [](const Event& a, const Event& b) { return a.frame < b.frame; };
    if (!std::is_sorted(script._events.begin(), script._events.end(), byFrame))
        std::stable_sort(script._events.begin(), script._events.end(), byFrame);
    return script;
}

} // namespace gt
