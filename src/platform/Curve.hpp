// An animation curve: keys of (time, value) evaluated with linear interpolation
// between keys and clamped outside them.
#pragma once
#include <algorithm>
#include <initializer_list>
#include <vector>

namespace gt {

// Evaluate scans the keys in the order they were given and nothing sorts them, so they must be
// listed by ascending time.
struct CurveKey {
    float time, value;
};

class Curve {
public:
    Curve() = default;
    Curve(std::initializer_list<CurveKey> keys) : _keys(keys) {}

    bool Empty() const { return _keys.empty(); }
    float LastKeyTime() const { return _keys.empty() ? 0.0f : _keys.back().time; }
    float Evaluate(float t) const {
        if (_keys.empty()) return 0.0f;
        if (t <= _keys.front().time) return _keys.front().value;
        for (std::size_t i = 1; i < _keys.size(); ++i) {
            // The first key at or after t ends the segment. Two keys sharing a time make a step:
            // exactly there the earlier one's value holds, just after it the later one's.
            if (t <= _keys[i].time) {
                const auto& a = _keys[i - 1];
                const auto& b = _keys[i];
                const float span = b.time - a.time;
                // Keys (0, 10) and (2, 20) at t = 0.5 give 10 + 10 * 0.5 / 2 = 12.5.
                return span > 0 ? a.value + (b.value - a.value) * (t - a.time) / span : b.value;
            }
        }
        return _keys.back().value;
    }

private:
    std::vector<CurveKey> _keys;
};

} // namespace gt
