// Frame comparison by sorted signatures and the merging of the marked rectangles.
#include "platform/DirtyRegions.hpp"

#include <algorithm>

namespace gt {
namespace {
constexpr std::size_t kMaxRects = 12;
// Rectangles closer than this are merged: one redraw of a slightly larger area is cheaper than
// walking the item list twice.
constexpr int kMergeGap = 16;
} // namespace

PixelRect PixelRect::Union(const PixelRect& o) const {
    if (Empty()) return o;
    if (o.Empty()) return *this;
    const int l = std::min(x, o.x), t = std::min(y, o.y);
    const int r = std::max(x + w, o.x + o.w), b = std::max(y + h, o.y + o.h);
    return {l, t, r - l, b - t};
}

PixelRect PixelRect::Clip(int width, int height) const {
    const int l = std::max(x, 0), t = std::max(y, 0);
    const int r = std::min(x + w, width), b = std::min(y + h, height);
    return {l, t, std::max(0, r - l), std::max(0, b - t)};
}

DirtyRegions::DirtyRegions() {
    _current.reserve(4096);
    _previous.reserve(4096);
    _rects.reserve(kMaxRects + 1);
}

void DirtyRegions::Mark(const PixelRect& r) {
    if (r.Empty()) return;
    PixelRect grown = r;
    // Fold every rectangle near the new one into it, until none is near.
    for (bool merged = true; merged;) {
        merged = false;
        const PixelRect probe{grown.x - kMergeGap, grown.y - kMergeGap, grown.w + 2 * kMergeGap,
                              grown.h + 2 * kMergeGap};
        for (std::size_t i = 0; i < _rects.size(); ++i)
            if (_rects[i].Overlaps(probe)) {
                grown = grown.Union(_rects[i]);
                _rects[i] = _rects.back();
                _rects.pop_back();
                merged = true;
                break;
            }
    }
    _rects.push_back(grown);
    if (_rects.size() > kMaxRects) {
        PixelRect all;
        for (const PixelRect& q : _rects)
            all = all.Union(q);
        _rects.clear();
        _rects.push_back(all);
    }
}

bool DirtyRegions::Compare(int width, int height) {
    _rects.clear();
    const auto bySignature = [](const Record& a, const Record& b) { return a.signature < b.signature; };
    std::sort(_current.begin(), _current.end(), bySignature);
    // Both lists are sorted: walk them together; what only one of them holds has changed.
    std::size_t i = 0, j = 0;
    while (i < _current.size() || j < _previous.size()) {
        if (j == _previous.size() ||
            (i < _current.size() && _current[i].signature < _previous[j].signature)) {
            Mark(_current[i++].rect);
        } else if (i == _current.size() || _previous[j].signature < _current[i].signature) {
            Mark(_previous[j++].rect);
        } else {
            ++i;
            ++j;
        }
    }
    std::swap(_current, _previous);
    long long area = 0;
    for (PixelRect& r : _rects) {
        r = r.Clip(width, height);
        area += r.Area();
    }
    _rects.erase(std::remove_if(_rects.begin(), _rects.end(), [](const PixelRect& r) { return r.Empty(); }),
                 _rects.end());
    return area * 2 <= static_cast<long long>(width) * height;
}

void DirtyRegions::Accept() {
    std::sort(_current.begin(), _current.end(),
              [](const Record& a, const Record& b) { return a.signature < b.signature; });
    std::swap(_current, _previous);
    _rects.clear();
}

} // namespace gt
