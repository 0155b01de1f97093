// The scratch textures, the kept stretches and the stretch into them.
#include "platform/SoftScaler.hpp"

#include <SDL.h>

#include <algorithm>

namespace gt {
namespace {
constexpr int kMaxScratch = 2048;
// A hint's pulsing gems pass through a few dozen sizes; a stretch of a sprite (at most 160 x 160
// pixels) is kept within these bounds, a bigger one is stretched again whenever it is drawn.
constexpr std::size_t kMaxKept = 64;
constexpr std::size_t kMaxKeptBytes = 2u << 20;
constexpr int kMaxKeptPixels = 160 * 160;
// A kept stretch makes room for a new one only once it has not been drawn for this many draws:
// sizes that take turns faster than the store can hold them are not made and thrown away over
// and over; the ones over the bound are stretched through the scratch instead.
constexpr std::uint64_t kStaleDraws = 1024;
} // namespace

SoftScaler::SoftScaler(SDL_Renderer* renderer) : _renderer(renderer) {
    _kept.reserve(kMaxKept);
}

SoftScaler::~SoftScaler() {
    for (Scratch& s : _scratch)
        Release(s);
    for (Kept& k : _kept)
        if (k.texture) SDL_DestroyTexture(k.texture);
}

std::size_t SoftScaler::KeptStretches() const {
    return _kept.size();
}

std::uint64_t SoftScaler::Stretches() const {
    return _stretches;
}

namespace {
std::size_t BytesOf(int w, int h) {
    return static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4;
}
} // namespace

SDL_Texture* SoftScaler::KeptStretch(SDL_Surface* pixels, std::uint64_t serial, int w, int h, int tintKind) {
    ++_uses;
    for (Kept& k : _kept)
        if (k.serial == serial && k.w == w && k.h == h && k.tintKind == tintKind) {
            k.used = _uses;
            return k.texture;
        }
    const std::size_t bytes = BytesOf(w, h);
    while (_kept.size() >= kMaxKept || _keptBytes + bytes > kMaxKeptBytes) {
        auto oldest = _kept.begin();
        for (auto k = _kept.begin(); k != _kept.end(); ++k)
            if (k->used < oldest->used) oldest = k;
        if (oldest == _kept.end() || _uses - oldest->used < kStaleDraws) return nullptr;
        SDL_DestroyTexture(oldest->texture);
        _keptBytes -= BytesOf(oldest->w, oldest->h);
        *oldest = _kept.back();
        _kept.pop_back();
    }
    const std::uint32_t format = pixels->format->format;
    SDL_Texture* t = SDL_CreateTexture(_renderer, format, SDL_TEXTUREACCESS_STREAMING, w, h);
    void* px = nullptr;
    int pitch = 0;
    bool made = t && SDL_LockTexture(t, nullptr, &px, &pitch) == 0;
    if (made) {
        SDL_Surface* view = SDL_CreateRGBSurfaceWithFormatFrom(px, w, h, 32, pitch, format);
        made = view && SDL_SoftStretchLinear(pixels, nullptr, view, nullptr) == 0;
        if (view) SDL_FreeSurface(view);
        SDL_UnlockTexture(t);
    }
    if (!made) {
        if (t) SDL_DestroyTexture(t);
        return nullptr;
    }
    ++_stretches;
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    _kept.push_back({serial, w, h, tintKind, t, _uses});
    _keptBytes += bytes;
    return t;
}

void SoftScaler::Release(Scratch& s) {
    if (s.view) SDL_FreeSurface(s.view);
    if (s.texture) SDL_DestroyTexture(s.texture);
    s = Scratch{};
}

bool SoftScaler::Fit(Scratch& s, int width, int height, std::uint32_t format) {
    const int need = std::max(width, height);
    if (s.texture && s.size >= need && s.format == format) return true;
    if (need > kMaxScratch) return false;
    Release(s);
    int size = 256;
    while (size < need)
        size *= 2;
    s.texture = SDL_CreateTexture(_renderer, format, SDL_TEXTUREACCESS_STREAMING, size, size);
    if (!s.texture) return false;
    void* px = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(s.texture, nullptr, &px, &pitch) != 0) {
        Release(s);
        return false;
    }
    s.view = SDL_CreateRGBSurfaceWithFormatFrom(px, size, size, 32, pitch, format);
    SDL_UnlockTexture(s.texture);
    if (!s.view) {
        Release(s);
        return false;
    }
    SDL_SetTextureBlendMode(s.texture, SDL_BLENDMODE_BLEND);
    s.size = size;
    s.format = format;
    return true;
}

bool SoftScaler::Draw(SDL_Surface* pixels, std::uint64_t serial, const SDL_Rect& dst, std::uint8_t r,
                      std::uint8_t g, std::uint8_t b, std::uint8_t a, int tintKind) {
    if (!pixels || dst.w <= 0 || dst.h <= 0) return false;
    if (serial != 0 && dst.w * dst.h <= kMaxKeptPixels) {
        if (SDL_Texture* t = KeptStretch(pixels, serial, dst.w, dst.h, tintKind)) {
            SDL_SetTextureColorMod(t, r, g, b);
            SDL_SetTextureAlphaMod(t, a);
            SDL_RenderCopy(_renderer, t, nullptr, &dst);
            return true;
        }
    }
    Scratch& s = _scratch[tintKind & 3];
    if (!Fit(s, dst.w, dst.h, pixels->format->format)) return false;
    // Locking waits for queued copies of the scratch, so the picture of the last one is used
    // before it is overwritten.
    void* px = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(s.texture, nullptr, &px, &pitch) != 0) return false;
    SDL_Rect area{0, 0, dst.w, dst.h};
    const int stretched = SDL_SoftStretchLinear(pixels, nullptr, s.view, &area);
    SDL_UnlockTexture(s.texture);
    if (stretched != 0) return false;
    ++_stretches;
    SDL_SetTextureColorMod(s.texture, r, g, b);
    SDL_SetTextureAlphaMod(s.texture, a);
    SDL_RenderCopy(_renderer, s.texture, &area, &dst);
    return true;
}

} // namespace gt
