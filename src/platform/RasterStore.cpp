// Exact-size art textures: the request count per size, the workers' results turned into
// textures, the nearest-size stand-in and the budget.
#include "platform/RasterStore.hpp"

#include "platform/Placeholder.hpp"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>

namespace gt {
namespace {

// A size has to be asked for in this many frames in a row before it is made: a size an animation
// passes through (a shrinking bar, a pulse, a flight) is drawn scaled, a size that stays gets its
// own raster after half a second.
constexpr std::uint32_t kFramesBeforeRaster = 30;
// Art expected at more pixels than this is made when it is first drawn, not in advance.
constexpr std::uint64_t kMaxPrefetchPixels = 256 * 256;

std::uint64_t Bytes(SDL_Texture* t) {
    int w = 0, h = 0;
    SDL_QueryTexture(t, nullptr, nullptr, &w, &h);
    return static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h) * 4;
}

} // namespace

RasterStore::RasterStore(SDL_Renderer* renderer, Mode mode, std::shared_ptr<const RasterCache> cache,
                         int threads, bool keepPixels, ArtRasteriser::Formats formats)
    : _renderer(renderer), _mode(mode), _diskCache(cache && cache->Enabled()),
      _workers(threads, std::move(cache), formats), _keepPixels(keepPixels) {
    _entries.reserve(1024);
    _finished.reserve(64);
    _prefetch.reserve(64);
}

RasterStore::~RasterStore() {
    if (_placeholder) SDL_DestroyTexture(_placeholder);
    for (auto& [key, e] : _entries)
        Destroy(e);
    _finished.clear();
    _workers.WaitAll();
    _workers.Collect(_finished);
    for (ArtRasteriser::Done& d : _finished)
        if (d.surface) SDL_FreeSurface(d.surface);
}

void RasterStore::Destroy(Entry& e) {
    if (e.pixels) SDL_FreeSurface(e.pixels);
    if (e.texture) SDL_DestroyTexture(e.texture);
    e.pixels = nullptr;
    e.texture = nullptr;
}

SDL_Texture* RasterStore::MakeTexture(SDL_Surface* s, SDL_Surface** pixels) {
    *pixels = nullptr;
    if (!_keepPixels) return SDL_CreateTextureFromSurface(_renderer, s);
    // A streaming texture of the raster's own format, whose pixels stay where they are: a surface
    // over them lets SoftScaler read them.
    const Uint32 format = s->format->format;
    SDL_Texture* t = SDL_CreateTexture(_renderer, format, SDL_TEXTUREACCESS_STREAMING, s->w, s->h);
    if (!t) return SDL_CreateTextureFromSurface(_renderer, s);
    void* px = nullptr;
    int pitch = 0;
    if (SDL_UpdateTexture(t, nullptr, s->pixels, s->pitch) == 0 &&
        SDL_LockTexture(t, nullptr, &px, &pitch) == 0) {
        *pixels = SDL_CreateRGBSurfaceWithFormatFrom(px, s->w, s->h, 32, pitch, format);
        SDL_UnlockTexture(t);
    }
    return t;
}

void RasterStore::Queue(const Key& key, ArtRasteriser::Priority priority) {
    Entry& e = _entries[key];
    e.state = State::Queued;
    e.lastFrame = _frame;
    _workers.Submit({key.art, key.width, key.height, priority, key.tint});
    if (priority == ArtRasteriser::Priority::Urgent) _urgentThisFrame = true;
}

void RasterStore::Adopt(std::vector<ArtRasteriser::Done>& done) {
    for (ArtRasteriser::Done& d : done) {
        const Key key{d.job.art, d.job.width, d.job.height, d.job.tag};
        Entry& e = _entries[key];
        SDL_Texture* t = nullptr;
        SDL_Surface* pixels = nullptr;
        if (d.surface) {
            t = MakeTexture(d.surface, &pixels);
            SDL_FreeSurface(d.surface);
            ++(d.fromDisk ? _stats.loaded : _stats.made);
        }
        if (!t) {
            e.state = State::Failed;
            continue;
        }
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
        if (e.texture) {
            _stats.bytes -= Bytes(e.texture);
            Destroy(e); // made twice (a prefetch and a request)
        } else {
            if (static_cast<std::size_t>(key.art) >= _readyByArt.size())
                _readyByArt.resize(static_cast<std::size_t>(key.art) + 1);
            _readyByArt[static_cast<std::size_t>(key.art)].push_back(key);
            ++_stats.textures;
        }
        e.texture = t;
        e.pixels = pixels;
        e.serial = ++_serials;
        e.opaque = d.opaque;
        e.state = State::Ready;
        _stats.bytes += Bytes(t);
    }
    done.clear();
}

void RasterStore::BeginFrame(std::uint64_t frame) {
    _frame = frame;
    _urgentThisFrame = false;
    _workers.Collect(_finished);
    if (!_finished.empty()) Adopt(_finished);
    if (!_prefetchSent && frame > 1) {
        // Everything the game expects to draw, made while the first frames are already showing.
        _prefetchSent = true;
        for (const Key& k : _prefetch)
            SendPrefetch(k);
        _prefetch.clear();
    }
    if (_stats.bytes > _budget) Evict();
}

RasterStore::Pick RasterStore::Nearest(int art, int width, int height) const {
    Pick best;
    if (art < 0 || static_cast<std::size_t>(art) >= _readyByArt.size()) return best;
    long bestScore = 0;
    for (const Key& k : _readyByArt[static_cast<std::size_t>(art)]) {
        const long score =
            std::labs(static_cast<long>(k.width) - width) + std::labs(static_cast<long>(k.height) - height);
        if (best.texture && score >= bestScore) continue;
        const auto it = _entries.find(k);
        if (it == _entries.end() || !it->second.texture) continue;
        best = {it->second.texture, false, it->second.opaque, it->second.pixels, it->second.serial};
        bestScore = score;
    }
    return best;
}

RasterStore::Pick RasterStore::Find(int art, int width, int height, int tintKind) {
    const Key key{art, std::max(width, 1), std::max(height, 1), tintKind & 3};
    if (auto it = _entries.find(key); it != _entries.end()) {
        Entry& e = it->second;
        e.lastFrame = _frame;
        if (e.state == State::Ready) return {e.texture, true, e.opaque, e.pixels, e.serial};
        const Pick other = Nearest(art, width, height);
        // Art that cannot be drawn at any size shows where it is missing.
        if (e.state == State::Failed && !other.texture) return Placeholder();
        return other;
    }
    const std::uint32_t frames = _seen.See(key, _frame);
    const Pick stand = Nearest(art, width, height);
    if (!stand.texture || _mode == Mode::Immediate)
        Queue(key, ArtRasteriser::Priority::Urgent);
    else if (frames >= kFramesBeforeRaster)
        Queue(key, ArtRasteriser::Priority::Normal);
    return stand;
}

RasterStore::Pick RasterStore::Placeholder() {
    if (!_placeholder) {
        const Image& image = PlaceholderImage();
        SDL_Surface* s =
            SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(image.rgba.data()), image.width,
                                               image.height, 32, image.width * 4, SDL_PIXELFORMAT_RGBA32);
        if (s) {
            _placeholder = SDL_CreateTextureFromSurface(_renderer, s);
            SDL_FreeSurface(s);
        }
        // Drawn large, the squares stay sharp.
        if (_placeholder) SDL_SetTextureScaleMode(_placeholder, SDL_ScaleModeNearest);
    }
    return {_placeholder, false, true, nullptr};
}

void RasterStore::Wait() {
    _workers.WaitUrgent();
    _workers.Collect(_finished);
    Adopt(_finished);
    _urgentThisFrame = false;
}

void RasterStore::Finish() {
    _workers.WaitAll();
    _workers.Collect(_finished);
    Adopt(_finished);
}

void RasterStore::Prefetch(int art, int width, int height) {
    if (art < 0 || width <= 0 || height <= 0) return;
    // Big pictures (backgrounds) are one of several, and only the one shown is worth its memory.
    if (static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > kMaxPrefetchPixels) return;
    const Key key{art, width, height};
    if (_prefetchSent)
        SendPrefetch(key);
    else
        _prefetch.push_back(key);
}

void RasterStore::Preload(int art, int width, int height) {
    if (art < 0 || width <= 0 || height <= 0) return;
    const Key key{art, width, height};
    if (_entries.count(key)) return; // made, being made, or failed
    Queue(key, ArtRasteriser::Priority::Urgent);
}

void RasterStore::SendPrefetch(const Key& key) {
    if (_entries.count(key)) return;
    if (_diskCache) {
        // Made into the disk cache only: art the game may show (a popup, an effect) holds no
        // memory until it is drawn, and is then read from the disk, not rasterised.
        _workers.Submit(
            {key.art, key.width, key.height, ArtRasteriser::Priority::Background, key.tint, true});
        return;
    }
    Queue(key, ArtRasteriser::Priority::Background);
}

void RasterStore::Evict() {
    // Least recently drawn first; what this frame drew stays.
    std::vector<std::pair<std::uint64_t, Key>> ready;
    for (const auto& [key, e] : _entries)
        if (e.state == State::Ready && e.lastFrame < _frame) ready.emplace_back(e.lastFrame, key);
    std::sort(ready.begin(), ready.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [used, key] : ready) {
        if (_stats.bytes <= _budget) break;
        auto it = _entries.find(key);
        _stats.bytes -= Bytes(it->second.texture);
        Destroy(it->second);
        _entries.erase(it);
        auto& sizes = _readyByArt[static_cast<std::size_t>(key.art)];
        sizes.erase(std::remove(sizes.begin(), sizes.end(), key), sizes.end());
        --_stats.textures;
    }
}

} // namespace gt
