// Rasterises registered art on worker threads: each job makes one art at one exact pixel size,
// from the disk cache when it holds it, otherwise from the SVG (and then stores it there). The
// main thread submits jobs and collects finished surfaces; textures are made from them there.
//
// Lifetime: owned by a renderer; destroying it stops the workers (a job under way finishes
// first) and frees surfaces nobody collected. Submit, Collect and WaitUrgent are for one
// thread (the renderer's); the workers only touch their queue and the cache. Whenever the queue
// runs dry after new files were stored, a worker trims the disk cache to its bound.
#pragma once
#include "platform/RasterCache.hpp"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

struct SDL_Surface;

namespace gt {

struct ArtSource;

// The pixel formats finished rasters are delivered in (0: as rasterised): the target's own
// for opaque art, so copying it is a plain copy, and one with an alpha channel of the same
// layout for the rest, for which the software blitters have their fast blending paths.
struct RasterFormats {
    std::uint32_t opaque = 0;
    std::uint32_t blended = 0;
};

class ArtRasteriser {
public:
    using Formats = RasterFormats;
    enum class Priority { Urgent, Normal, Background };
    struct Job {
        int art = -1;
        int width = 0, height = 0;
        Priority priority = Priority::Normal;
        int tag = 0; // the caller's own, handed back with the result
        // Only makes sure the disk cache holds the raster (made when it does not): nothing is
        // handed back. Without a disk cache it is an ordinary job.
        bool diskOnly = false;
    };
    struct Done {
        Job job;
        SDL_Surface* surface = nullptr; // null: the art could not be rasterised (logged)
        bool opaque = false;
        bool fromDisk = false;
    };

    // `threads` workers (at least one); `cache` may be null (no disk cache).
    ArtRasteriser(int threads, std::shared_ptr<const RasterCache> cache, Formats formats = {});
    ~ArtRasteriser();
    ArtRasteriser(const ArtRasteriser&) = delete;
    ArtRasteriser& operator=(const ArtRasteriser&) = delete;

    void Submit(const Job& job);
    // Moves every finished job into `out` (appended); the caller owns the surfaces.
    void Collect(std::vector<Done>& out);
    // Blocks until no urgent job is queued or under way.
    void WaitUrgent();
    // Blocks until every job is finished (tests, shutdown of a scene).
    void WaitAll();

    // One art at exactly `width` x `height` on the calling thread, through the cache.
    static Done Make(const Job& job, const RasterCache* cache, Formats formats = {});

private:
    void Work();

    std::shared_ptr<const RasterCache> _cache;
    Formats _formats;
    std::mutex _mutex;
    std::condition_variable _wake;     // workers: a job or the stop
    std::condition_variable _finished; // the renderer: urgent or all jobs done
    std::deque<Job> _queues[3];
    std::vector<Done> _done;
    int _running[3] = {0, 0, 0};
    bool _stop = false;
    bool _storedSinceTrim = false;
    bool _trimming = false;
    std::vector<std::thread> _threads;
};

// The SVG document with its root resized to exactly `width` x `height` pixels (stretched when
// the shape differs from the declared one), so the rasteriser draws it at that size.
std::string SizedSvg(const std::string& svg, float artWidth, float artHeight, int width, int height);

} // namespace gt
