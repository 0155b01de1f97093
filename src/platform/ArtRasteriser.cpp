// The raster workers, the exact-size SVG root and the disk cache round trip.
#include "platform/ArtRasteriser.hpp"

#include "platform/Art.hpp"
#include "platform/Log.hpp"

#include <SDL.h>
#include <SDL_image.h>

#include <fmt/format.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace gt {
namespace {

// Whether every pixel of a 32-bit surface is fully opaque.
bool AllOpaque(const SDL_Surface* s) {
    const Uint32 amask = s->format->Amask;
    if (amask == 0) return true;
    const auto* base = static_cast<const unsigned char*>(s->pixels);
    for (int y = 0; y < s->h; ++y) {
        const auto* row = reinterpret_cast<const Uint32*>(base + static_cast<std::ptrdiff_t>(y) * s->pitch);
        for (int x = 0; x < s->w; ++x)
            if ((row[x] & amask) != amask) return false;
    }
    return true;
}

bool IsNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == ':';
}

} // namespace

std::string SizedSvg(const std::string& svg, float artWidth, float artHeight, int width, int height) {
    const std::size_t open = svg.find("<svg");
    const std::size_t close = open == std::string::npos ? std::string::npos : svg.find('>', open);
    if (close == std::string::npos) return svg;
    // Copy the root's attributes except its size and aspect rule, then give it the pixel size,
    // the declared drawing area as the view box and a stretch to fill it.
    std::string root = "<svg";
    bool hasViewBox = false;
    std::size_t p = open + 4;
    const std::size_t end = svg[close - 1] == '/' ? close - 1 : close;
    while (p < end) {
        while (p < end && !IsNameChar(svg[p]))
            ++p;
        const std::size_t nameStart = p;
        while (p < end && IsNameChar(svg[p]))
            ++p;
        if (p == nameStart) break;
        const std::string_view name(svg.data() + nameStart, p - nameStart);
        while (p < end && svg[p] == ' ')
            ++p;
        std::size_t valueEnd = p;
        if (p < end && svg[p] == '=') {
            ++p;
            while (p < end && svg[p] == ' ')
                ++p;
            const char quote = p < end ? svg[p] : '"';
            valueEnd = svg.find(quote, p + 1);
            if (valueEnd == std::string::npos || valueEnd > end)
                valueEnd = end;
            else
                ++valueEnd;
        }
        if (name == "viewBox") hasViewBox = true;
        if (name != "width" && name != "height" && name != "preserveAspectRatio") {
            root += ' ';
            root.append(svg, nameStart, valueEnd - nameStart);
        }
        p = valueEnd;
    }
    if (!hasViewBox) root += fmt::format(" viewBox=\"0 0 {} {}\"", artWidth, artHeight);
    root += fmt::format(" width=\"{}\" height=\"{}\" preserveAspectRatio=\"none\"", width, height);
    return svg.substr(0, open) + root + svg.substr(end);
}

namespace {
// The finished raster in the format it is delivered in.
void Deliver(ArtRasteriser::Done& d, ArtRasteriser::Formats formats) {
    const std::uint32_t want = d.opaque ? formats.opaque : formats.blended;
    if (!d.surface || want == 0 || d.surface->format->format == want) return;
    if (SDL_Surface* c = SDL_ConvertSurfaceFormat(d.surface, want, 0)) {
        SDL_FreeSurface(d.surface);
        d.surface = c;
    }
}
} // namespace

ArtRasteriser::Done ArtRasteriser::Make(const Job& job, const RasterCache* cache, Formats formats) {
    Done d;
    d.job = job;
    const ArtSource* art = Art(job.art);
    if (!art || job.width <= 0 || job.height <= 0) return d;
    const RasterCache::Key key{art->contentHash, job.width, job.height};
    if (cache && (d.surface = cache->Load(key, &d.opaque))) {
        d.fromDisk = true;
        Deliver(d, formats);
        return d;
    }
    const std::string sized = SizedSvg(*art->svg, art->width, art->height, job.width, job.height);
    SDL_RWops* rw = SDL_RWFromConstMem(sized.data(), static_cast<int>(sized.size()));
    SDL_Surface* s = rw ? IMG_LoadSizedSVG_RW(rw, job.width, job.height) : nullptr;
    if (rw) SDL_RWclose(rw);
    if (!s) {
        // Said once per art, however many sizes of it are asked for.
        static std::mutex reportedMutex;
        static std::vector<int> reported;
        const std::lock_guard lock(reportedMutex);
        if (std::find(reported.begin(), reported.end(), job.art) == reported.end()) {
            reported.push_back(job.art);
            Log("Could not rasterise {}: {}; drawing the placeholder", art->path, IMG_GetError());
        }
        return d;
    }
    if (s->w != job.width || s->h != job.height || s->format->BytesPerPixel != 4) {
        // The rasteriser rounds its own way; the copy is made to the size that was asked for.
        SDL_Surface* exact =
            SDL_CreateRGBSurfaceWithFormat(0, job.width, job.height, 32, SDL_PIXELFORMAT_RGBA32);
        if (exact) {
            SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_NONE);
            SDL_BlitScaled(s, nullptr, exact, nullptr);
        }
        SDL_FreeSurface(s);
        s = exact;
        if (!s) return d;
    }
    d.surface = s;
    d.opaque = AllOpaque(s);
    if (cache) cache->Store(key, s, d.opaque);
    Deliver(d, formats);
    return d;
}

ArtRasteriser::ArtRasteriser(int threads, std::shared_ptr<const RasterCache> cache, Formats formats)
    : _cache(std::move(cache)), _formats(formats) {
    const int n = threads < 1 ? 1 : threads;
    _threads.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        _threads.emplace_back([this] { Work(); });
}

ArtRasteriser::~ArtRasteriser() {
    {
        std::lock_guard lock(_mutex);
        _stop = true;
    }
    _wake.notify_all();
    for (std::thread& t : _threads)
        t.join();
    for (Done& d : _done)
        if (d.surface) SDL_FreeSurface(d.surface);
}

void ArtRasteriser::Submit(const Job& job) {
    {
        std::lock_guard lock(_mutex);
        _queues[static_cast<int>(job.priority)].push_back(job);
    }
    _wake.notify_one();
}

void ArtRasteriser::Collect(std::vector<Done>& out) {
    std::lock_guard lock(_mutex);
    if (_done.empty()) return;
    out.insert(out.end(), _done.begin(), _done.end());
    _done.clear();
}

void ArtRasteriser::WaitUrgent() {
    std::unique_lock lock(_mutex);
    _finished.wait(lock, [this] { return _queues[0].empty() && _running[0] == 0; });
}

void ArtRasteriser::WaitAll() {
    std::unique_lock lock(_mutex);
    _finished.wait(lock, [this] {
        for (int i = 0; i < 3; ++i)
            if (!_queues[i].empty() || _running[i] != 0) return false;
        return true;
    });
}

void ArtRasteriser::Work() {
    std::unique_lock lock(_mutex);
    for (;;) {
        _wake.wait(lock, [this] {
            return _stop || !_queues[0].empty() || !_queues[1].empty() || !_queues[2].empty();
        });
        if (_stop) {
            // SDL keeps the error text of a failed rasterisation in thread-local storage that
            // only its own threads free at their end; this one is not SDL's.
            lock.unlock();
            SDL_TLSCleanup();
            return;
        }
        int level = 0;
        while (_queues[level].empty())
            ++level;
        const Job job = _queues[level].front();
        _queues[level].pop_front();
        ++_running[level];
        lock.unlock();
        // A disk-only job of art the cache already holds costs one look at the folder.
        const bool diskOnly = job.diskOnly && _cache && _cache->Enabled();
        Done d;
        bool stored = false;
        if (!diskOnly) {
            d = Make(job, _cache.get(), _formats);
            stored = _cache && d.surface && !d.fromDisk;
        } else if (const ArtSource* art = Art(job.art);
                   art && !_cache->Holds({art->contentHash, job.width, job.height})) {
            Done made = Make(job, _cache.get(), {});
            stored = made.surface && !made.fromDisk;
            if (made.surface) SDL_FreeSurface(made.surface);
        }
        lock.lock();
        --_running[level];
        if (!diskOnly) _done.push_back(d);
        _finished.notify_all();
        _storedSinceTrim = _storedSinceTrim || stored;
        const bool idle = _queues[0].empty() && _queues[1].empty() && _queues[2].empty();
        if (idle && _storedSinceTrim && !_trimming) {
            // New files went in and the queue is empty: keep the folder within its bound.
            _storedSinceTrim = false;
            _trimming = true;
            lock.unlock();
            _cache->Trim();
            lock.lock();
            _trimming = false;
        }
    }
}

} // namespace gt
