// Scaled copies for SDL's software renderer without its temporary surfaces: the picture is
// stretched (bilinear, as SDL's own scaled copy does) into a scratch texture kept for the
// purpose, which is then copied 1:1 with the tint and blending. SDL's software renderer would
// allocate, clear and free one or two intermediate surfaces for every scaled, blended copy.
//
// Lifetime: owned by a renderer, destroyed before its SDL_Renderer. Main thread only.
#pragma once
#include <cstdint>

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;
struct SDL_Rect;

namespace gt {

class SoftScaler {
public:
    explicit SoftScaler(SDL_Renderer* renderer);
    ~SoftScaler();
    SoftScaler(const SoftScaler&) = delete;
    SoftScaler& operator=(const SoftScaler&) = delete;

    // Draws all of `pixels` (a texture's own pixels, 32 bits each) stretched over `dst`, tinted;
    // `tintKind` as for textures (white or coloured, opaque or not). False when it cannot (a
    // size past the scratch bound): the caller then copies the usual way.
    bool Draw(SDL_Surface* pixels, const SDL_Rect& dst, std::uint8_t r, std::uint8_t g, std::uint8_t b,
              std::uint8_t a, int tintKind);

private:
    struct Scratch {
        SDL_Texture* texture = nullptr;
        SDL_Surface* view = nullptr; // the texture's pixels as a surface
        int size = 0;
        std::uint32_t format = 0;
    };
    bool Fit(Scratch& s, int width, int height, std::uint32_t format);
    void Release(Scratch& s);

    SDL_Renderer* _renderer;
    Scratch _scratch[4]; // one per tint kind, so a scratch's blitter never has to be rebuilt
};

} // namespace gt
