// The scratch textures and the stretch into them.
#include "platform/SoftScaler.hpp"

#include <SDL.h>

#include <algorithm>

namespace gt {
namespace {
constexpr int kMaxScratch = 2048;
}

SoftScaler::SoftScaler(SDL_Renderer* renderer) : _renderer(renderer) {}

SoftScaler::~SoftScaler() {
    for (Scratch& s : _scratch)
        Release(s);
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

bool SoftScaler::Draw(SDL_Surface* pixels, const SDL_Rect& dst, std::uint8_t r, std::uint8_t g,
                      std::uint8_t b, std::uint8_t a, int tintKind) {
    if (!pixels || dst.w <= 0 || dst.h <= 0) return false;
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
    SDL_SetTextureColorMod(s.texture, r, g, b);
    SDL_SetTextureAlphaMod(s.texture, a);
    SDL_RenderCopy(_renderer, s.texture, &area, &dst);
    return true;
}

} // namespace gt
