// What changed on screen between two frames, as a few rectangles: each frame lists every drawn
// item with a signature of how it is drawn (texture, place, size, tint, text...) and the
// rectangle it covers; the items of either frame without an identical twin in the other mark
// their rectangles, which are then merged. Redrawing only those rectangles over the previous
// picture gives the same picture as drawing everything.
//
// Main thread only; reserves its lists once, so comparing frames allocates nothing.
#pragma once
#include <cstdint>
#include <vector>

namespace gt {

struct PixelRect {
    int x = 0, y = 0, w = 0, h = 0;
    bool Empty() const { return w <= 0 || h <= 0; }
    bool Overlaps(const PixelRect& o) const {
        return x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h;
    }
    PixelRect Union(const PixelRect& o) const;
    PixelRect Clip(int width, int height) const;
    long long Area() const { return Empty() ? 0 : static_cast<long long>(w) * h; }
};

class DirtyRegions {
public:
    DirtyRegions();

    // The frame being drawn: call Add for every item, then Compare.
    void BeginFrame() { _current.clear(); }
    void Add(std::uint64_t signature, const PixelRect& covers) { _current.push_back({signature, covers}); }
    // Rectangles (inside width x height) where this frame differs from the last one compared;
    // false when it is more than half the screen (draw everything). The frame becomes the last.
    bool Compare(int width, int height);
    // After a full redraw: this frame becomes the last one without a comparison.
    void Accept();

    const std::vector<PixelRect>& Rects() const { return _rects; }

private:
    struct Record {
        std::uint64_t signature;
        PixelRect rect;
    };
    void Mark(const PixelRect& r);

    std::vector<Record> _current, _previous;
    std::vector<PixelRect> _rects;
};

// Signature building: mixes values into a 64-bit hash.
inline std::uint64_t Mix(std::uint64_t h, std::uint64_t v) {
    h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    return h * 0xff51afd7ed558ccdull;
}

} // namespace gt
