// Scaled copies for SDL's software renderer without its temporary surfaces: the picture is
// stretched (bilinear, as SDL's own scaled copy does) into a scratch texture kept for the
// purpose, which is then copied 1:1 with the tint and blending. SDL's software renderer would
// allocate, clear and free one or two intermediate surfaces for every scaled, blended copy.
// Small stretches of a picture that names itself are kept (a bounded number, the least
// recently drawn go first): a pulse passes through the same few sizes again and again, and
// each is then copied as it was stretched the first time.
//
// Lifetime: owned by a renderer, destroyed before its SDL_Renderer. Main thread only.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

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
    // `tintKind` as for textures (white or coloured, opaque or not). `serial` names those pixels
    // for good (never another picture, even once they are gone); 0: a picture whose stretches
    // are not kept. False when it cannot (a size past the scratch bound): the caller then copies
    // the usual way.
    bool Draw(SDL_Surface* pixels, std::uint64_t serial, const SDL_Rect& dst, std::uint8_t r, std::uint8_t g,
              std::uint8_t b, std::uint8_t a, int tintKind);

    // Stretches kept now, and stretches made so far, kept or not (tests).
    std::size_t KeptStretches() const;
    std::uint64_t Stretches() const;

private:
    struct Scratch {
        SDL_Texture* texture = nullptr;
        SDL_Surface* view = nullptr; // the texture's pixels as a surface
        int size = 0;
        std::uint32_t format = 0;
    };
    struct Kept {
        std::uint64_t serial = 0;
        int w = 0, h = 0, tintKind = 0;
        SDL_Texture* texture = nullptr;
        std::uint64_t used = 0;
    };
    bool Fit(Scratch& s, int width, int height, std::uint32_t format);
    void Release(Scratch& s);
    // The kept stretch of `pixels` at w x h, made now when there is none; null when it cannot be.
    SDL_Texture* KeptStretch(SDL_Surface* pixels, std::uint64_t serial, int w, int h, int tintKind);

    SDL_Renderer* _renderer;
    Scratch _scratch[4]; // one per tint kind, so a scratch's blitter never has to be rebuilt
    std::vector<Kept> _kept;
    std::size_t _keptBytes = 0;
    std::uint64_t _uses = 0; // draws of pictures that name themselves, counted
    std::uint64_t _stretches = 0;
};

} // namespace gt
