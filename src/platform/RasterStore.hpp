// The renderer's textures of registered art, one per exact pixel size it is drawn at, so every
// upright copy is 1:1 (the software renderer stretches through a temporary surface otherwise).
//
// A size asked for in half a second of frames in a row is rasterised on the workers (or read from the disk
// cache); until it is ready the nearest other size of the same art is drawn scaled. Art with no texture at
// all is made at once, all such art of a frame in parallel, so no frame misses a sprite. In immediate mode
// (off-screen frames, which must not depend on timing) every new size is made at once. The textures are
// bounded in total size; the least recently drawn go first and come back from the disk cache.
//
// Lifetime: owned by the renderer, destroyed before its SDL_Renderer. Main thread only.
#pragma once
#include "platform/ArtRasteriser.hpp"
#include "platform/Sightings.hpp"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;

namespace gt {

class RasterStore {
public:
    enum class Mode { Deferred, Immediate };

    // `keepPixels`: textures are made so their pixels can be read (for SoftScaler); meant for
    // SDL's software renderer, whose textures are such pixels anyway.
    RasterStore(SDL_Renderer* renderer, Mode mode, std::shared_ptr<const RasterCache> cache, int threads,
                bool keepPixels = false, ArtRasteriser::Formats formats = {});
    ~RasterStore();
    RasterStore(const RasterStore&) = delete;
    RasterStore& operator=(const RasterStore&) = delete;

    struct Pick {
        SDL_Texture* texture = nullptr; // null: nothing of this art to draw yet; the
                                        // placeholder for art that cannot be rasterised
        bool exact = false;             // the texture is exactly the size asked for
        bool opaque = false;            // every pixel of it is opaque
        SDL_Surface* pixels = nullptr;  // the texture's pixels, when kept
        std::uint64_t serial = 0;       // names this texture's pixels for good (0: no art of ours)
    };

    // Starts a frame: finished rasters become textures, the total is brought under the budget.
    void BeginFrame(std::uint64_t frame);
    // The texture for `art` at `width` x `height` pixels, counting the request for this frame.
    // `tintKind` (0 to 3: white or coloured, opaque or not) gives art drawn with several kinds
    // of tint a texture for each: the software renderer rebuilds a texture's blitter, allocating,
    // whenever its tint switches between those kinds.
    Pick Find(int art, int width, int height, int tintKind = 0);
    // Whether art asked for this frame has nothing at all to draw and is being made.
    bool MustWait() const { return _urgentThisFrame; }
    // Waits for that art and makes its textures.
    void Wait();
    // Queues a size expected to be drawn (made in the background once the first frame is out;
    // big pictures are left until they are drawn). With a disk cache it is only made into the
    // cache, and read from there when it is first drawn; without one it is kept as a texture.
    void Prefetch(int art, int width, int height);
    // A size about to be drawn after smaller ones (art that pops in from a small scale): made
    // now, with the first of them, so the frames that grow it are drawn from it, not from a
    // small raster blown up. Big pictures too: it is drawn, not only expected.
    void Preload(int art, int width, int height);
    // Waits for every queued size (tests).
    void Finish();

    void SetBudget(std::uint64_t bytes) { _budget = bytes; }

    struct Stats {
        int made = 0;     // rasterised from the SVG so far
        int loaded = 0;   // read from the disk cache so far
        int textures = 0; // textures held now
        std::uint64_t bytes = 0;
    };
    const Stats& GetStats() const { return _stats; }

private:
    struct Key {
        int art, width, height, tint = 0;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const {
            return (static_cast<std::size_t>(k.art) * 0x9e3779b97f4a7c15ull) ^
                   (static_cast<std::size_t>(k.width) << 20) ^ static_cast<std::size_t>(k.height) ^
                   (static_cast<std::size_t>(k.tint) << 40);
        }
    };
    // A size asked for but not made has no entry, only sightings; an entry is a size being made,
    // made, or failed.
    enum class State : std::uint8_t { Queued, Ready, Failed };
    struct Entry {
        SDL_Texture* texture = nullptr;
        SDL_Surface* pixels = nullptr;
        std::uint64_t lastFrame = 0;
        std::uint64_t serial = 0; // a new one for every texture made
        State state = State::Queued;
        bool opaque = false;
    };

    void Queue(const Key& key, ArtRasteriser::Priority priority);
    void SendPrefetch(const Key& key);
    void Adopt(std::vector<ArtRasteriser::Done>& done);
    Pick Nearest(int art, int width, int height) const;
    // The checkerboard for art that cannot be drawn at all (made on first use).
    Pick Placeholder();
    void Evict();
    void Destroy(Entry& e);
    SDL_Texture* MakeTexture(SDL_Surface* surface, SDL_Surface** pixels);

    SDL_Renderer* _renderer;
    Mode _mode;
    bool _diskCache; // the workers have a disk cache to keep rasters in
    ArtRasteriser _workers;
    std::unordered_map<Key, Entry, KeyHash> _entries;
    Sightings<Key, KeyHash> _seen;
    std::vector<std::vector<Key>> _readyByArt; // ready sizes of each art, for the nearest one
    std::vector<Key> _prefetch;
    std::vector<ArtRasteriser::Done> _finished;
    SDL_Texture* _placeholder = nullptr;
    std::uint64_t _frame = 0;
    std::uint64_t _serials = 0;
    std::uint64_t _budget = 24ull << 20;
    bool _urgentThisFrame = false;
    bool _prefetchSent = false;
    bool _keepPixels = false;
    Stats _stats;
};

} // namespace gt
